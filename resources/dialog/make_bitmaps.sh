#!/usr/bin/env bash
# Draws the three pictures of the configuration dialog with ImageMagick and
# writes them beside this script as uncompressed Windows bitmaps:
#   copy_to_desktop.bmp  48x24, 4 bits per pixel: handheld, arrow, desktop
#   do_nothing.bmp       48x24, 4 bits per pixel: handheld, pause sign, desktop
#   orvik_logo.bmp       54x71, 24 bits per pixel: the maker's logo
# The bitmaps are kept in the repository; run this again only to change them.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

face='#c0c0c0'   # the dialog's face colour, behind the small pictures
font=/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf

# The handheld on the left and the desktop computer on the right, shared by
# both small pictures; the drawing options after the output name draw what
# lies between them.
small_picture() {
    local output=$1
    shift
    convert -size 48x24 "xc:$face" +antialias \
        -stroke black -fill '#808080' -draw 'roundrectangle 1,2 12,21 2,2' \
        -stroke none -fill '#a0c8a0' -draw 'rectangle 3,4 10,13' \
        -fill black -draw 'rectangle 3,16 4,18' -draw 'rectangle 9,16 10,18' \
        -fill '#404040' -draw 'rectangle 6,16 7,18' \
        -stroke black -fill '#e0e0e0' -draw 'rectangle 34,2 46,14' \
        -stroke none -fill '#000080' -draw 'rectangle 36,4 44,12' \
        -fill '#808080' -draw 'rectangle 39,15 41,17' \
        -stroke black -fill '#e0e0e0' -draw 'rectangle 35,18 45,21' \
        -stroke none "$@" \
        -type Palette -compress none "BMP3:$output"
}

# A green arrow pointing from the handheld to the desktop.
small_picture copy_to_desktop.bmp.tmp \
    -fill '#008000' -draw 'rectangle 15,11 27,13' -draw 'polygon 27,7 32,12 27,17'
# A red pause sign: nothing goes across.
small_picture do_nothing.bmp.tmp \
    -fill '#c00000' -draw 'rectangle 19,6 21,18' -draw 'rectangle 26,6 28,18'

# The logo: three linked nodes, a small concept map, on a blue tile, and the
# maker's name beneath.
convert -size 54x71 xc:white \
    -fill '#1f4e8c' -draw 'roundrectangle 3,2 50,49 8,8' \
    -stroke white -strokewidth 3 -draw 'line 15,37 27,14' -draw 'line 27,14 39,37' \
    -draw 'line 15,37 39,37' \
    -stroke none -fill white -draw 'circle 27,14 27,8' -draw 'circle 15,37 15,31' \
    -draw 'circle 39,37 39,31' \
    -fill '#f2b233' -draw 'circle 27,14 27,11' \
    -fill '#1f4e8c' -font "$font" -pointsize 13 -gravity south -annotate +0+3 'ORVIK' \
    -type TrueColor -compress none BMP3:orvik_logo.bmp.tmp

for picture in copy_to_desktop do_nothing orvik_logo; do
    mv "$picture.bmp.tmp" "$picture.bmp"
done
