#!/usr/bin/env bash
# Writes the application icon's small renderings (16, 24, 32 and 48 pixels) as
# PNGs beside this script. At these sizes the scalable icon blurs into a gold
# square, so each size is drawn on whole pixels with fewer, bolder parts: the
# dark tile, the photo split into its dark "before" and amber "after" halves,
# the white split line, a mountain, and from 24 pixels the sun.
# Needs ImageMagick's convert; run it again after changing a size, commit the PNGs.
set -euo pipefail
cd "$(dirname "$0")"
# A stand-in convert may shadow the real one earlier on the PATH.
CONVERT=${CONVERT:-/usr/bin/convert}

draw() {
  local n=$1 radius=$2 x0=$3 y0=$4 x1=$5 y1=$6 split=$7 line=$8 sun=$9
  local mid=$(( (x0 + x1) / 2 ))
  local peak=$(( y0 + (y1 - y0) * 2 / 5 ))
  local foot=$(( y1 ))
  local args=(
    -size "${n}x${n}" xc:none
    -fill '#26262B' -draw "roundrectangle 0,0 $((n - 1)),$((n - 1)) $radius,$radius"
    -fill '#505058' -draw "rectangle $x0,$y0 $((split - 1)),$y1"
    -fill '#F4B43C' -draw "rectangle $split,$y0 $x1,$y1"
  )
  if (( sun > 0 )); then
    local cx=$(( (split + x1) / 2 + 1 )) cy=$(( y0 + sun + 1 ))
    args+=(-fill '#FFF4D6' -draw "circle $cx,$cy $((cx + sun)),$cy")
  fi
  args+=(
    -fill '#141417' -draw "polygon $x0,$foot $x0,$((peak + 2)) $((x0 + (mid - x0) / 2)),$peak $mid,$((peak + (foot - peak) / 2)) $((split - 1)),$foot"
    -fill '#704A08' -draw "polygon $split,$foot $split,$((peak + (foot - peak) / 2)) $((split + (x1 - split) / 2)),$peak $x1,$((peak + 3)) $x1,$foot"
    -fill '#FFFFFF' -draw "rectangle $split,$((y0 - 1)) $((split + line - 1)),$((y1 + 1))"
    "tonelift-$n.png"
  )
  "$CONVERT" "${args[@]}"
}

#    size radius x0 y0 x1 y1 split line sun
draw 16  3      2  3  13 12 8     1    0
draw 24  5      3  5  20 18 12    1    2
draw 32  7      4  7  27 24 16    2    3
draw 48  10     6  10 41 37 24    2    4
