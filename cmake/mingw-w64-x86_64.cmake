# SPDX-License-Identifier: GPL-2.0-or-later
# Cross-building Nubrel for 64-bit Windows on Debian with mingw-w64 (posix threads variant,
# for std::thread and std::mutex) and running the results under Wine.
#
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# tools/test-windows.sh does this, builds GoogleTest for the same target and runs the tests;
# with --gui also the program itself against the Qt that tools/qt-mingw.sh builds.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NUBREL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NUBREL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NUBREL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${NUBREL_MINGW_TRIPLET}-windres)

# Libraries and headers come from the mingw sysroot and from prefixes the caller names
# (GoogleTest built for this target); programs (wine, the host's tools) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${NUBREL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Self-contained programs: no libstdc++, libgcc or winpthread DLLs to carry beside them.
# The GUI build (-DNUBREL_GUI=ON) links them as DLLs instead, as the Qt DLLs it runs with
# do: one C++ runtime in the process, deployed beside the programs.
if(NOT NUBREL_GUI)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()

# Test programs run under Wine with a prefix of their own inside the build folder, no
# display and no debug chatter, so that nothing waits for a window or a dialog.
# mscoree and mshtml are switched off so that Wine never offers to install Mono or Gecko.
find_program(NUBREL_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(NUBREL_WINE NAMES wine64 wine)
if(NUBREL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      env -u DISPLAY -u WAYLAND_DISPLAY
      WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
      ${NUBREL_WINE})
endif()
