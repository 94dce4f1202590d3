# Third-party packages, all from Debian (tools/setup.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
find_package(OpenAL REQUIRED)
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(RTMIDI REQUIRED IMPORTED_TARGET rtmidi)
pkg_check_modules(FFTW3 REQUIRED IMPORTED_TARGET fftw3)
pkg_check_modules(MYSOFA REQUIRED IMPORTED_TARGET libmysofa)
pkg_check_modules(LIBAV REQUIRED IMPORTED_TARGET libavcodec libavformat libavutil libswresample)
# The video decoder's platform layer (no libavformat in the product).
pkg_check_modules(AVDECODE REQUIRED IMPORTED_TARGET libavcodec libavutil libswscale)
# The audio renderer's sample-rate conversion layer.
pkg_check_modules(AVRESAMPLE REQUIRED IMPORTED_TARGET libswresample libavutil)
if(VEXO_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VEXO_BUILD_TESTS OR VEXO_BUILD_BENCH)
  # A reference renderer to compare with; never linked into the product.
  pkg_check_modules(SPATIALAUDIO REQUIRED IMPORTED_TARGET spatialaudio)
endif()
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Quick Qml QuickTest Network Widgets Test)
find_package(OpenSSL 3 REQUIRED)
