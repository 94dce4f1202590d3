#!/bin/sh
# Compares a screenshot with its committed reference and prints the number of pixels that
# differ beyond an anti-aliasing tolerance (ImageMagick's absolute error count).
#   compare_shot.sh NAME SHOT
# With VEXO_QML_UPDATE_SHOTS=1 the shot becomes the new reference instead (check it by eye).
set -u
ref="$(dirname "$0")/references/$1.png"
shot=$2
if [ "${VEXO_QML_UPDATE_SHOTS:-0}" = 1 ]; then
  # Small, palette-free PNGs without dates, so an unchanged picture gives unchanged bytes.
  convert "$shot" -strip -define png:exclude-chunks=date,time "$ref" && echo 0
  exit 0
fi
if [ ! -f "$ref" ]; then
  echo 999999999
  exit 0
fi
# compare writes the count to standard error; a size mismatch is an error, counted as all.
count=$(compare -metric AE -fuzz 12% "$ref" "$shot" null: 2>&1) || true
case "$count" in
  ''|*[!0-9.e+]*) echo 999999999 ;;
  *) echo "$count" ;;
esac
