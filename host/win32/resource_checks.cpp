// The conduit's resources as the DLL carries them: dialog 116's extended
// template read field by field, the pictures' formats, and every resource the
// .rc script names against the file it was made from.
#include "host/win32/rig_checks.h"

#include "host/win32/rig_check.h"

#include <cstdio>
#include <cstring>
#include <windows.h>

namespace {

// The template's class ordinals of the two control kinds the dialog uses.
const WORD BUTTON_CLASS = 0x0080;
const WORD STATIC_CLASS = 0x0082;

const DWORD CHILD = WS_CHILD | WS_VISIBLE;

struct ControlTemplate {
    DWORD id;
    std::string windowClass; // "Button", "Static", or the name the template gives
    std::string text;        // or "#n" for a resource number
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
};

const ControlTemplate EXPECTED_CONTROLS[] = {
    {1000, "Button", "Copy Palm Files to Desktop", CHILD | BS_AUTORADIOBUTTON, 0, 63, 75, 130, 17},
    {1001, "Button", "Do Nothing", CHILD | BS_AUTORADIOBUTTON, 0, 63, 97, 130, 17},
    {IDOK, "Button", "OK", CHILD | BS_PUSHBUTTON | WS_TABSTOP, 0, 212, 65, 43, 15},
    {IDCANCEL, "Button", "Cancel", CHILD | BS_PUSHBUTTON | WS_TABSTOP, 0, 212, 83, 43, 15},
    {1004, "Button", "Set As Default", CHILD | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 209, 105, 59, 11},
    {0xFFFFFFFF, "Button", "HotSync Action", CHILD | BS_GROUPBOX, 0, 11, 53, 186, 68},
    {0xFFFFFFFF, "Static", "#118", CHILD | SS_BITMAP, WS_EX_TRANSPARENT, 21, 73, 32, 15},
    {0xFFFFFFFF, "Static", "#117", CHILD | SS_BITMAP, 0, 21, 97, 32, 15},
    {0xFFFFFFFF, "Static", "#121", CHILD | SS_BITMAP | SS_SUNKEN, 0, 120, 5, 37, 45},
    {1005, "Static", " ", CHILD | SS_LEFT | WS_GROUP, WS_EX_RIGHT, 188, 14, 67, 25},
    {1006, "Static", " ", CHILD | SS_LEFT | WS_GROUP, 0, 11, 13, 67, 25},
};
const size_t EXPECTED_CONTROL_COUNT = sizeof EXPECTED_CONTROLS / sizeof EXPECTED_CONTROLS[0];

// Reads the template's fields in order, never past its end.
struct TemplateReader {
    const BYTE *bytes;
    size_t size;
    size_t at;
    bool overrun;

    WORD Word() {
        if (at + 2 > size) {
            overrun = true;
            return 0;
        }
        WORD value = (WORD)(bytes[at] | bytes[at + 1] << 8);
        at += 2;
        return value;
    }
    DWORD Dword() {
        DWORD low = Word();
        return low | (DWORD)Word() << 16;
    }
    short Short() { return (short)Word(); }
    BYTE Byte() {
        if (at + 1 > size) {
            overrun = true;
            return 0;
        }
        return bytes[at++];
    }
    // A NUL-terminated UTF-16 text; the dialog's texts are all ASCII.
    std::string Text() {
        std::string text;
        for (WORD c = Word(); c != 0 && !overrun; c = Word())
            text += c < 0x80 ? (char)c : '?';
        return text;
    }
    // A name or a number: none, 0xFFFF and a number, or a text.
    std::string NameOrNumber() {
        if (at + 2 > size) {
            overrun = true;
            return "";
        }
        WORD first = (WORD)(bytes[at] | bytes[at + 1] << 8);
        if (first == 0xFFFF) {
            Word();
            return "#" + std::to_string(Word());
        }
        return Text();
    }
    void AlignToDword() { at = (at + 3) & ~(size_t)3; }
};

std::string ClassName(const std::string &windowClass) {
    if (windowClass == "#" + std::to_string(BUTTON_CLASS))
        return "Button";
    if (windowClass == "#" + std::to_string(STATIC_CLASS))
        return "Static";
    return windowClass;
}

void CheckControl(TemplateReader *reader, const ControlTemplate &expected, size_t index) {
    reader->AlignToDword();
    std::string what = "dialog control " + std::to_string(index + 1) + " (\"" + expected.text + "\")";
    reader->Dword(); // help id
    CheckEqual(reader->Dword(), expected.exStyle, what + ": extended style");
    CheckEqual(reader->Dword(), expected.style, what + ": style");
    short x = reader->Short(), y = reader->Short(), cx = reader->Short(), cy = reader->Short();
    CheckEqual(std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(cx) + "," +
                   std::to_string(cy),
               std::to_string(expected.x) + "," + std::to_string(expected.y) + "," +
                   std::to_string(expected.cx) + "," + std::to_string(expected.cy),
               what + ": x, y, width, height");
    CheckEqual(reader->Dword(), expected.id, what + ": id");
    // Class names are the same whatever their case.
    std::string windowClass = ClassName(reader->NameOrNumber());
    Check(lstrcmpiA(windowClass.c_str(), expected.windowClass.c_str()) == 0,
          what + ": class: expected " + expected.windowClass + ", got " + windowClass);
    CheckEqual(reader->NameOrNumber(), expected.text, what + ": text");
    WORD extra = reader->Word();
    reader->at += extra;
}

void CheckDialogTemplate(HMODULE module) {
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(116), (LPCSTR)RT_DIALOG);
    Check(found != nullptr, "dialog 116 is among the resources");
    if (found == nullptr)
        return;
    TemplateReader reader = {(const BYTE *)LockResource(LoadResource(module, found)),
                             SizeofResource(module, found), 0, false};
    CheckEqual(reader.Word(), 1, "dialog template version");
    CheckEqual(reader.Word(), 0xFFFF, "extended dialog template signature");
    reader.Dword(); // help id
    CheckEqual(reader.Dword(), 0, "dialog extended style");
    CheckEqual(reader.Dword(),
               WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFOREGROUND | DS_SETFONT,
               "dialog style");
    WORD controls = reader.Word();
    CheckEqual(controls, EXPECTED_CONTROL_COUNT, "dialog control count");
    reader.Short();
    reader.Short();
    CheckEqual(reader.Short(), 278, "dialog width");
    CheckEqual(reader.Short(), 137, "dialog height");
    CheckEqual(reader.NameOrNumber(), "", "dialog menu");
    CheckEqual(reader.NameOrNumber(), "", "dialog class");
    CheckEqual(reader.Text(), "ORVIK Conduit Configuration", "dialog title in the template");
    CheckEqual(reader.Word(), 8, "dialog font size");
    CheckEqual(reader.Word(), FW_NORMAL, "dialog font weight");
    CheckEqual(reader.Byte(), 0, "dialog font italic");
    CheckEqual(reader.Byte(), DEFAULT_CHARSET, "dialog font character set");
    CheckEqual(reader.Text(), "MS Sans Serif", "dialog font face");
    for (size_t i = 0; i < controls && i < EXPECTED_CONTROL_COUNT; ++i)
        CheckControl(&reader, EXPECTED_CONTROLS[i], i);
    Check(!reader.overrun, "dialog template ends after its last control");
}

// The header of a bitmap resource: a bitmap file without its file header.
void CheckPictureFormat(HMODULE module, int id, LONG width, LONG height, WORD bitsPerPixel) {
    std::string what = "bitmap " + std::to_string(id);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), (LPCSTR)RT_BITMAP);
    if (found == nullptr || SizeofResource(module, found) < sizeof(BITMAPINFOHEADER)) {
        Check(false, what + " is among the resources");
        return;
    }
    BITMAPINFOHEADER header;
    std::memcpy(&header, LockResource(LoadResource(module, found)), sizeof header);
    CheckEqual(std::to_string(header.biWidth) + "x" + std::to_string(header.biHeight) + ", " +
                   std::to_string(header.biBitCount) + " bits per pixel",
               std::to_string(width) + "x" + std::to_string(height) + ", " + std::to_string(bitsPerPixel) +
                   " bits per pixel",
               what + " format");
}

std::string ReadFileBytes(const std::string &name) {
    std::string bytes;
    FILE *file = std::fopen(name.c_str(), "rb");
    if (file == nullptr)
        return bytes;
    char chunk[4096];
    size_t read;
    while ((read = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, read);
    std::fclose(file);
    return bytes;
}

const size_t BITMAP_FILE_HEADER_SIZE = 14;

// The resource's bytes: a BINDATA resource is the file as it is, a BITMAP one
// the file after its file header.
void CheckResourceBytes(HMODULE module, const ResourceFile &resource) {
    std::string what = resource.type + " " + std::to_string(resource.id) + " (" + resource.file + ")";
    bool bitmap = resource.type == "BITMAP";
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(resource.id),
                                bitmap ? (LPCSTR)RT_BITMAP : resource.type.c_str());
    if (found == nullptr) {
        Check(false, what + " is among the resources");
        return;
    }
    std::string bytes((const char *)LockResource(LoadResource(module, found)), SizeofResource(module, found));
    std::string file = ReadFileBytes(resource.file);
    Check(!file.empty(), what + ": its file can be read");
    if (bitmap && file.size() >= BITMAP_FILE_HEADER_SIZE)
        file.erase(0, BITMAP_FILE_HEADER_SIZE);
    Check(bytes == file, what + ": bytes as in its file");
}

} // namespace

void RunResourceChecks(const ConduitLibrary &library, const std::vector<ResourceFile> &files) {
    CheckDialogTemplate(library.module);
    CheckPictureFormat(library.module, 117, 48, 24, 4);
    CheckPictureFormat(library.module, 118, 48, 24, 4);
    CheckPictureFormat(library.module, 121, 54, 71, 24);
    // Every resource the conduit loads: the arrow bitmaps of the pictures and
    // the images the pages show.
    for (int id = 101; id <= 108; ++id)
        Check(FindResourceA(library.module, MAKEINTRESOURCEA(id), (LPCSTR)RT_BITMAP) != nullptr,
              "arrow bitmap " + std::to_string(id) + " is among the resources");
    for (int id = 111; id <= 115; ++id)
        Check(FindResourceA(library.module, MAKEINTRESOURCEA(id), "BINDATA") != nullptr,
              "image " + std::to_string(id) + " (BINDATA) is among the resources");
    for (const ResourceFile &resource : files)
        CheckResourceBytes(library.module, resource);
}
