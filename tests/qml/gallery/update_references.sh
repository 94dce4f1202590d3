#!/bin/sh
# Takes the gallery shots of the last test run (Qt's default surface format) as the new
# reference pictures. Check every changed picture by eye before committing it.
#   update_references.sh [BUILD_DIR]   (default build/test)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../../build/test}
shots=$build/tests/qml/shots/qmllib_quick_default/gallery
if [ ! -d "$shots" ]; then
  echo "no shots in $shots: run ctest -R qmllib_quick_default first" >&2
  exit 1
fi
mkdir -p "$here/references"
for f in "$shots"/*.png; do
  # Eight bits a channel and no metadata keep the committed pictures small.
  convert "$f" -strip -define png:color-type=2 "$here/references/$(basename "$f")"
done
echo "references updated from $shots"
