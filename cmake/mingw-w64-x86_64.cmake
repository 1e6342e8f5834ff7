# Cross-building the Windows programs on Debian with MinGW-w64
# (g++-mingw-w64-x86-64, the posix-thread compilers).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DORV_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DORV_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DORV_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${DORV_MINGW_PREFIX}-windres)
set(CMAKE_AR ${DORV_MINGW_PREFIX}-gcc-ar-posix)
set(CMAKE_RANLIB ${DORV_MINGW_PREFIX}-gcc-ranlib-posix)

set(CMAKE_FIND_ROOT_PATH /usr/${DORV_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Each program is one file that needs only the system's own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")

# Programs of the build itself (the rule-text builder) run under wine.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(DORV_WINE wine)
  if(NOT DORV_WINE)
    message(FATAL_ERROR "The rule texts are built by the Windows rule-text builder: install wine")
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DORV_WINE})
endif()
