# Cross-building the programs for 64-bit ARM Linux on Debian with
# g++-aarch64-linux-gnu. The engine takes its portable scan kernels there.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(DORV_CROSS_PREFIX aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER ${DORV_CROSS_PREFIX}-g++)
# The archivers that understand link-time optimised objects.
set(CMAKE_AR ${DORV_CROSS_PREFIX}-gcc-ar)
set(CMAKE_RANLIB ${DORV_CROSS_PREFIX}-gcc-ranlib)

set(CMAKE_FIND_ROOT_PATH /usr/${DORV_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs of the build itself (the rule-text builder) run under qemu-user,
# with the ARM C and C++ libraries of /usr/aarch64-linux-gnu.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(DORV_QEMU_AARCH64 qemu-aarch64)
  if(NOT DORV_QEMU_AARCH64)
    message(FATAL_ERROR "The rule texts are built by the ARM rule-text builder: install qemu-user")
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DORV_QEMU_AARCH64} -L /usr/${DORV_CROSS_PREFIX})
endif()
