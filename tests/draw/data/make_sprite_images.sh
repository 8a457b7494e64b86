#!/bin/sh
# Makes the small image files the sprite tests load, with ImageMagick's
# convert from raw pixel bytes written by printf. Run it in this folder.
set -eu
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# strip.png: 6 x 2 RGBA, three 2 x 2 frames: red, green, blue; the blue
# frame's bottom-right pixel is fully transparent.
R='\377\000\000\377' G='\000\377\000\377' B='\000\000\377\377' T='\000\000\377\000'
printf "$R$R$G$G$B$B$R$R$G$G$B$T" > "$tmp/strip.rgba"
convert -size 6x2 -depth 8 "rgba:$tmp/strip.rgba" -define png:color-type=6 strip.png

# blocks.jpg: 16 x 8, an 8 x 8 red block then an 8 x 8 blue one, at full
# quality without chroma subsampling so each block decodes near its colour.
row=''
i=0
while [ $i -lt 8 ]; do row="$row\377\000\000"; i=$((i + 1)); done
i=0
while [ $i -lt 8 ]; do row="$row\000\000\377"; i=$((i + 1)); done
: > "$tmp/blocks.rgb"
i=0
while [ $i -lt 8 ]; do printf "$row" >> "$tmp/blocks.rgb"; i=$((i + 1)); done
convert -size 16x8 -depth 8 "rgb:$tmp/blocks.rgb" -quality 100 -sampling-factor 1x1 blocks.jpg

# marks.gif: 4 x 2 of a palette: yellow, white, transparent, black on top;
# black, transparent, white, yellow below.
Y='\377\377\000\377' W='\377\377\377\377' K='\000\000\000\377' C='\000\000\000\000'
printf "$Y$W$C$K$K$C$W$Y" > "$tmp/marks.rgba"
convert -size 4x2 -depth 8 "rgba:$tmp/marks.rgba" marks.gif

# deep.png: 2 x 1 RGBA of 16 bits a channel: 0x1234 0x5678 0x9ABC 0xFFFF and
# 0xFFFF 0x0000 0x8080 0x4040 (big-endian samples).
printf '\022\064\126\170\232\274\377\377\377\377\000\000\200\200\100\100' > "$tmp/deep.rgba"
convert -size 2x1 -depth 16 -endian MSB "rgba:$tmp/deep.rgba" -define png:bit-depth=16 -define png:color-type=6 deep.png

# anim.gif: three 4 x 2 frames: all red; the left half green; then the pixel
# at (1, 1) blue. anim_optimized.gif: the same animation with ImageMagick's
# frame optimisation (frames 2 and 3 hold only the pixels that change, at
# their offsets), so each image must be drawn over the one before it.
R='\377\000\000' G='\000\377\000' B='\000\000\377'
printf "$R$R$R$R$R$R$R$R" > "$tmp/f0.rgb"
printf "$G$G$R$R$G$G$R$R" > "$tmp/f1.rgb"
printf "$G$G$R$R$G$B$R$R" > "$tmp/f2.rgb"
convert -delay 10 -size 4x2 -depth 8 "rgb:$tmp/f0.rgb" "rgb:$tmp/f1.rgb" "rgb:$tmp/f2.rgb" anim.gif
convert anim.gif -layers optimize anim_optimized.gif
