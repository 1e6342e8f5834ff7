# Profile-guided optimisation (DORV_PGO): a build in two stages within one
# build folder.
#
# 1. pgo_profile configures and builds an instrumented copy of the programs
#    and tools in <build>/pgo/instrumented (the same sources, compiler,
#    build type and flags), runs them on generated training files in
#    <build>/pgo/training (cmake/pgo-train.cmake) and leaves the profile in
#    <build>/pgo/profile.
# 2. Every target of this build compiles after that, with the profile.
#
# GCC: -fprofile-generate / -fprofile-use with -fprofile-partial-training
# (code that training did not run is optimised as without a profile, not
# for size) and -fprofile-prefix-path, so that the profile files of the
# instrumented copy are named by the object paths relative to its build
# folder, which are those of this build. Clang: -fprofile-generate, the raw
# profiles merged by llvm-profdata into one file. A source that has no
# profile (the tests, dorv-summary) is compiled as without one, silently.
#
# The profile is remade when a source, a CMakeLists.txt or a data file
# changes; an object of this build is recompiled only when its own sources
# change, so its profile always matches it.
#
# Included by the top CMakeLists.txt before the programs' folders, and its
# dorv_pgo_order() after them. The instrumented copy is configured with
# DORV_PGO_INSTRUMENT set to the profile folder.

function(dorv_pgo_order)
endfunction()

if(DORV_PGO_INSTRUMENT)
  # The instrumented copy, within a DORV_PGO build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-fprofile-generate=${DORV_PGO_INSTRUMENT}
                        -fprofile-prefix-path=${CMAKE_BINARY_DIR})
  else()
    add_compile_options(-fprofile-generate=${DORV_PGO_INSTRUMENT})
  endif()
  add_link_options(-fprofile-generate=${DORV_PGO_INSTRUMENT})
  return()
endif()

if(NOT DORV_PGO)
  return()
endif()

if(CMAKE_CROSSCOMPILING)
  message(FATAL_ERROR "DORV_PGO trains the programs by running them: not for a cross-build "
                      "(configure without -DDORV_PGO=ON)")
endif()
if(DORV_SANITIZE)
  message(FATAL_ERROR "DORV_PGO and DORV_SANITIZE do not go together")
endif()
if(CMAKE_CONFIGURATION_TYPES)
  message(FATAL_ERROR "DORV_PGO needs a single-configuration generator (Unix Makefiles, Ninja)")
endif()

set(DORV_PGO_DIR ${CMAKE_BINARY_DIR}/pgo)
set(DORV_PGO_PROFILE_DIR ${DORV_PGO_DIR}/profile)
set(DORV_PGO_MERGE "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 11)
    message(FATAL_ERROR "DORV_PGO needs GCC 11 or later (-fprofile-prefix-path)")
  endif()
  add_compile_options(-fprofile-use=${DORV_PGO_PROFILE_DIR} -fprofile-partial-training
                      -fprofile-prefix-path=${CMAKE_BINARY_DIR} -Wno-missing-profile)
  add_link_options(-fprofile-use=${DORV_PGO_PROFILE_DIR} -fprofile-partial-training)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  string(REGEX MATCH "^[0-9]+" DORV_CLANG_MAJOR ${CMAKE_CXX_COMPILER_VERSION})
  get_filename_component(DORV_CLANG_DIR ${CMAKE_CXX_COMPILER} DIRECTORY)
  find_program(DORV_LLVM_PROFDATA NAMES llvm-profdata-${DORV_CLANG_MAJOR} llvm-profdata
               HINTS ${DORV_CLANG_DIR} /usr/lib/llvm-${DORV_CLANG_MAJOR}/bin)
  if(NOT DORV_LLVM_PROFDATA)
    message(FATAL_ERROR "DORV_PGO with Clang needs llvm-profdata (Debian's llvm package)")
  endif()
  set(DORV_PGO_MERGE ${DORV_LLVM_PROFDATA})
  set(DORV_PGO_PROFILE ${DORV_PGO_PROFILE_DIR}/merged.profdata)
  # Clang's profile names a function by its name: the main of a program
  # that was not trained (build_rule_texts, dorv-summary) finds the mains of
  # the trained ones, which do not fit it, and says so as a back-end note.
  add_compile_options(-fprofile-use=${DORV_PGO_PROFILE} -Wno-profile-instr-unprofiled
                      -Wno-profile-instr-missing -Wno-backend-plugin)
else()
  message(FATAL_ERROR "DORV_PGO is for GCC and Clang, not ${CMAKE_CXX_COMPILER_ID}")
endif()
message(STATUS "Profile-guided optimisation: trained in ${DORV_PGO_DIR}")

# What the profile depends on: every source of the programs and tools, the
# build files, and the data the training reads.
file(GLOB_RECURSE DORV_PGO_INPUTS CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/engine/* ${CMAKE_SOURCE_DIR}/contract/* ${CMAKE_SOURCE_DIR}/person/*
     ${CMAKE_SOURCE_DIR}/tools/* ${CMAKE_SOURCE_DIR}/data/* ${CMAKE_SOURCE_DIR}/cmake/*)
list(APPEND DORV_PGO_INPUTS ${CMAKE_SOURCE_DIR}/CMakeLists.txt)

cmake_host_system_information(RESULT DORV_PGO_JOBS QUERY NUMBER_OF_LOGICAL_CORES)
set(DORV_PGO_CONFIGURE -G ${CMAKE_GENERATOR} -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
                       -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
                       -DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}
                       -DCMAKE_EXE_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}
                       -DDORV_PGO_INSTRUMENT=${DORV_PGO_PROFILE_DIR}
                       -DDORV_BUILD_TESTS=OFF -DDORV_BUILD_BENCH=OFF -DDORV_BUILD_FUZZ=OFF)
if(CMAKE_MAKE_PROGRAM)
  list(APPEND DORV_PGO_CONFIGURE -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM})
endif()
# The instrumented build runs with a job count of its own, outside the
# outer make's job server.
add_custom_command(
  OUTPUT ${DORV_PGO_DIR}/profile.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -f ${DORV_PGO_DIR}/profile.stamp
  COMMAND ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${DORV_PGO_DIR}/instrumented
          --log-level=WARNING ${DORV_PGO_CONFIGURE}
  COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL
          ${CMAKE_COMMAND} --build ${DORV_PGO_DIR}/instrumented -j ${DORV_PGO_JOBS}
          --target 57026 57025 generate_records rule_texts
  COMMAND ${CMAKE_COMMAND} -DINSTRUMENTED=${DORV_PGO_DIR}/instrumented
          -DSOURCE=${CMAKE_SOURCE_DIR} -DWORK=${DORV_PGO_DIR}/training
          -DPROFILE=${DORV_PGO_PROFILE_DIR} -DMERGE=${DORV_PGO_MERGE}
          -P ${CMAKE_SOURCE_DIR}/cmake/pgo-train.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${DORV_PGO_DIR}/profile.stamp
  DEPENDS ${DORV_PGO_INPUTS}
  COMMENT "Profile-guided optimisation: building the instrumented programs and training them"
  VERBATIM)
add_custom_target(pgo_profile DEPENDS ${DORV_PGO_DIR}/profile.stamp)

# Every target that compiles, in this folder and below, waits for the
# profile.
function(dorv_pgo_order)
  set(folders ${CMAKE_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        add_dependencies(${target} pgo_profile)
      endif()
    endforeach()
    get_property(below DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${below})
  endwhile()
endfunction()
