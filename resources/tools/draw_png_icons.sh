#!/usr/bin/env bash
# Draws the program's 256 x 256 icon (a purple rounded square with a white letter В, as the 48 and
# 128 px ones) with ImageMagick and DejaVu Sans Bold, and the 32 x 32 one scaled down from it.
# Run: resources/tools/draw_png_icons.sh resources/icons
set -euo pipefail
out=$1
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
convert -size 256x256 xc:none -fill '#660066' -draw 'roundrectangle 0,0 255,255 40,40' \
  -fill white -font "$font" -pointsize 179 -gravity center -annotate +0+7 'В' -strip -depth 8 \
  PNG32:"$out/velmora-passport-256.png"
convert "$out/velmora-passport-256.png" -filter Lanczos -resize 32x32 -strip -depth 8 \
  PNG32:"$out/velmora-passport-32.png"
