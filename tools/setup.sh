#!/bin/sh
# Installs every Debian package the project builds, tests and runs with.
# Safe to run again: apt-get skips what is already installed.
set -eu

# jackd2 must come in the same transaction as librtmidi-dev, or it swaps
# out the JACK library rtmidi was built against and removes librtmidi-dev.
PACKAGES="
  cmake ninja-build ccache procps clang lld libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
  qtbase5-dev qtdeclarative5-dev qml-module-qtquick2 qml-module-qtquick-window2
  qml-module-qtquick-controls qml-module-qtquick-dialogs qml-module-qtquick-privatewidgets
  qml-module-qtquick-layouts qml-module-qtgraphicaleffects qml-module-qttest qml-module-qtqml-models2
  libssl-dev libstb-dev libopenal-dev libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libfftw3-dev libmysofa-dev libspatialaudio-dev jackd2 libjack-jackd2-dev librtmidi-dev
  ffmpeg faad libheif-examples xvfb xauth xdotool x11-utils imagemagick librsvg2-bin fonts-lato
  libgl1-mesa-dri libegl1 libegl-dev libgl-dev busybox pkg-config
  python3 openssl curl openbox qml-module-qtquick-controls2
"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

missing=$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' $PACKAGES 2>/dev/null | awk '$2 != "ii" {print $1}')
# dpkg-query prints nothing for packages it has never heard of.
known=$(dpkg-query -W -f='${Package}\n' $PACKAGES 2>/dev/null || true)
for p in $PACKAGES; do
  echo "$known" | grep -qx "$p" || missing="$missing $p"
done

if [ -z "$(echo $missing)" ]; then
  echo "setup: all packages present"
  exit 0
fi

$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $PACKAGES
