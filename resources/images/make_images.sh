#!/usr/bin/env bash
# Draws the five web images that the conduit carries and writes out when the
# application folder's Images folder lacks them: the three navigation arrows
# of the map pages, the maker's logo and the product logo. Run by hand with
# ImageMagick (convert) and the Liberation fonts; the images it writes are kept
# in the repository, so the build does not need ImageMagick.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

font=/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf
ink='#1f4e79'
paper=white
# No time stamps or other metadata in the files, so a second run gives the
# same bytes.
plain=(-strip)

# Arrows: a shaft and a head, on white. The left arrow is the right one
# mirrored.
convert -size 42x18 xc:"$paper" -fill "$ink" -stroke none \
    -draw "rectangle 3,6 27,11" -draw "polygon 26,1 40,8.5 26,16" \
    "${plain[@]}" rightArrow.gif
convert rightArrow.gif -flop "${plain[@]}" leftArrow.gif
convert -size 19x42 xc:"$paper" -fill "$ink" -stroke none \
    -draw "rectangle 7,14 11,39" -draw "polygon 1,15 9.5,1 17,15" \
    "${plain[@]}" upArrow.gif

# The maker's logo: a ring around the maker's name.
convert -size 194x200 xc:"$paper" \
    -fill none -stroke "$ink" -strokewidth 10 -draw "circle 97,100 97,12" \
    -stroke none -fill "$ink" -font "$font" -pointsize 40 \
    -gravity center -annotate +0+0 "Orvik" \
    -quality 90 "${plain[@]}" Orvik_logo.jpeg

# The product logo: the product's name over a thin rule, as the index page
# shows it at its top.
convert -size 249x93 xc:"$paper" \
    -fill "$ink" -font "$font" -pointsize 56 -gravity center -annotate +0-8 "Veltrin" \
    -draw "rectangle 30,76 218,79" \
    "${plain[@]}" VeltrinLogo.gif
