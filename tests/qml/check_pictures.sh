#!/bin/sh
# Every picture of the QML documents, at 1x and at 2x, has the pixel size its layout relies
# on, read by ImageMagick; and every picture a document names is one of them.
#   check_pictures.sh SOURCE_DIR
set -eu
root=$1
images=$root/qmllib/images
status=0

# name, 1x width and height, 2x width and height: the sizes the layouts are drawn for.
table='
button-dot-off 6 6 12 12
button-dot-active 6 6 12 12
button-dot-attention 6 6 12 12
button-dot-remote 6 6 12 12
button-overlay-dot 6 6 12 12
button 74 34 148 68
button-active 74 34 148 68
button-attention 74 34 148 68
button-remote 74 34 148 68
button-normal 74 34 148 68
button-overlay 74 34 148 68
button-overlay-active 74 34 148 68
button-overlay-attention 74 34 148 68
button-overlay-remote 74 34 148 68
icon-dialog-titlebar-close 30 30 60 60
icon-dialog-titlebar-close-on 30 30 60 60
icon-dialog-dropdown 20 20 40 40
icon-dropdown-arrow 6 3 12 6
icon-dialog-close 26 26 52 52
icon-dialog-show 10 10 20 20
icon-dialog-hide-on 10 10 20 20
icon-dialog-checkbox-on 14 14 28 28
icon-dialog-radiobutton 16 16 30 30
icon-dialog-radiobutton-on 16 16 30 30
icon-dialog-success-60 60 60 120 120
icon-dialog-warning-60 60 60 120 120
icon-dialog-critical-60 60 60 120 120
checkbox 20 20 40 40
checkbox-selected 20 20 40 40
icon-groupheader-open 16 16 32 32
icon-groupheader-closed 16 16 32 32
pattern-exclude 6 6 12 12
pattern-exclude-dark 6 6 12 12
icon-notification-overlay-success 70 70 140 140
icon-notification-warning 70 70 140 140
icon-notification-warning-16 16 16 32 32
logo-dialog-kelto 64 20 128 40
logo-vexo-white 102 30 204 60
descriptor-vistel-white 290 30 580 60
icon-stop-50 50 50 100 100
icon-play-50 50 50 100 100
icon-pause-50 50 50 100 100
icon-empty-50 50 50 100 100
icon-loop-34 34 34 68 68
icon-loop-34-selected 34 34 68 68
icon-placeholder-34 34 34 68 68
icon-placeholder-34-selected 34 34 68 68
slider-rail-12 22 12 44 24
slider-overlay-rail-12 22 12 44 24
slider-rail 23 13 46 26
slider-overlay-rail 23 13 46 26
slider-handle 44 44 88 88
slider-remote-handle 44 44 88 88
slider-overlay-handle 44 44 88 88
slider-handle-new 43 43 88 88
slider-overlay-handle-new 43 43 88 88
slider-handle-current 5 5 10 10
slider-overlay-handle-current 5 5 10 10
slider-value-current 6 6 12 12
slider-remote-value-current 6 6 12 12
slider-overlay-value-current 6 6 12 12
slider-value-new 1 10 2 20
slider-remote-value-new 1 10 2 20
slider-overlay-value-new 1 10 2 20
slider-value-old 1 10 2 20
circle-bar-background 120 120 240 240
circle-bar-background-small 92 92 184 184
icon-wifi-preview-off 34 34 68 68
icon-wifi-preview-on 34 34 68 68
icon-sdi-preview-off 34 34 68 68
icon-sdi-preview-on 34 34 68 68
icon-spirit-level-34 34 34 68 68
icon-spirit-level-34-selected 34 34 68 68
icon-rotate-horizontal 34 34 68 68
icon-rotate-horizontal-back 34 34 68 68
icon-stillimage-34 34 34 68 68
icon-stillimage-34-selected 34 34 68 68
icon-illuminant-34 34 34 68 68
icon-illuminant-34-selected 34 34 68 68
icon-clipping-high-34 34 34 68 68
icon-clipping-high-34-selected 34 34 68 68
icon-clipping-low-34 34 34 68 68
icon-clipping-low-34-selected 34 34 68 68
icon-zebra-34 34 34 68 68
icon-zebra-34-selected 34 34 68 68
icon-rectilinear-34 34 34 68 68
icon-rectilinear-34-selected 34 34 68 68
icon-fisheye-34 34 34 68 68
icon-fisheye-34-selected 34 34 68 68
icon-hmd-off 34 34 68 68
icon-hmd-on 34 34 68 68
icon-lefteye-34 34 34 68 68
icon-lefteye-34-selected 34 34 68 68
icon-righteye-34 34 34 68 68
icon-righteye-34-selected 34 34 68 68
icon-seams-34 34 34 68 68
icon-seams-34-selected 34 34 68 68
icon-seams-reset-34 34 34 68 68
icon-seams-reset-34-pressed 34 34 68 68
icon-expand-34 34 34 68 68
icon-contract-34 34 34 68 68
circle-spirit-level-green-34 12 12 24 24
circle-spirit-level-purple-34 12 12 24 24
circle-spirit-level-grey-34 34 34 68 68
'

while read -r name w h w2 h2; do
  [ -n "$name" ] || continue
  for entry in "$name.png $w $h" "$name@2x.png $w2 $h2"; do
    set -- $entry
    if ! got=$(identify -format '%w %h' "$images/$1" 2>/dev/null); then
      echo "missing: images/$1"; status=1
    elif [ "$got" != "$2 $3" ]; then
      echo "images/$1 is $got, not $2 $3"; status=1
    fi
  done
done <<EOF
$table
EOF

# Pictures named by the documents (library and viewer), however they spell the folder.
checked=0
named=$(find "$root/qmllib" "$root/qml" "$root/uninstaller" -name '*.qml' 2>/dev/null \
  | xargs -r grep -ho 'images/[A-Za-z0-9_@.-]*\.png' | sed 's#images/##; s#\.png$##; s#@2x$##' | sort -u)
for name in $named; do
  checked=$((checked + 1))
  if ! echo "$table" | grep -q "^$name "; then
    echo "a document names images/$name.png, which has no size here"; status=1
  fi
done

rows=$(echo "$table" | grep -c .)
echo "$rows pictures at two scales; $checked named by documents"
exit $status
