// Making user texts (titles, authors, node texts, link labels) safe for the
// attribute values of the Zavezazev XML file. The file has no declaration, so
// a reader takes it as UTF-8 text: the handheld's 8-bit characters are
// written as character references, and the control characters XML cannot
// hold are replaced, so that every file is well-formed. ASCII text other
// than those control characters reads exactly as typed.
#pragma once

#include "conduit/status.h"

#include <cstddef>

// The longest replacement of one source byte: "&#8364;", the euro sign.
const size_t XML_LONGEST_REPLACEMENT = 7;

// Writes the converted source into destination, which holds room bytes, and
// ends it with NUL. RESULT_OK when all of the source fitted; RESULT_NEXT_MAP
// when a replacement did not, with what came before it written.
//
// Replaced: the ampersand, the less-than and greater-than signs and the
// double quote by their entity references; the control characters other than
// tab, line feed and carriage return by "?"; every byte from 128 up by the
// numeric reference of the character it stands for in Windows code page 1252
// (the handheld's character set), e.g. 0xE9 as "&#233;" and 0x80 as
// "&#8364;", the five bytes that code page leaves undefined as the Latin-1
// character of the same value.
StepResult ConvertForXml(const char *source, char *destination, size_t room);
