# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix), whose POSIX
# thread model gives std::thread and std::mutex. Libraries for Windows come from one prefix,
# QUORVIN_WINDOWS_DEPS (scripts/windows-deps builds SQLite and ICU there); nothing of the Linux
# system's headers or libraries is used. Programs built for Windows run through Wine, which CTest and
# GoogleTest's test discovery use as the emulator, in the prefix QUORVIN_WINE_PREFIX.
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
#         -DQUORVIN_WINDOWS_DEPS=$PWD/build-windows/deps -DQUORVIN_GUI=OFF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_quorvin_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_quorvin_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_quorvin_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_quorvin_triple}-windres)

# The settings below also reach CMake's own test projects (try_compile).
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORVIN_WINDOWS_DEPS QUORVIN_WINE_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${_quorvin_triple} ${QUORVIN_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes and the thread library linked in, so that the executables need no MinGW
# DLLs beside them (on Windows or under Wine).
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(QUORVIN_WINE NAMES wine wine64)
  if(QUORVIN_WINE)
    if(NOT QUORVIN_WINE_PREFIX)
      set(QUORVIN_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
    endif()
    # scripts/wine-run: a test program's listing of its tests goes to a file and gets three tries.
    get_filename_component(_quorvin_wine_run "${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine-run" ABSOLUTE)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_COMMAND} -E env WINEPREFIX=${QUORVIN_WINE_PREFIX} WINEDEBUG=-all ${_quorvin_wine_run} ${QUORVIN_WINE})
  endif()
endif()
