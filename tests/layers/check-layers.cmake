# The include rule of the engine's layers (ARCHITECTURE.md): a header or
# source of the engine includes only headers of its own layer or of the
# layers below it, and every header it names exists in the engine.
#
#   cmake -DENGINE_DIR=<engine folder> [-DLIST=ON] -P check-layers.cmake
#
# LIST=ON prints every include with the layers of both files. Fails, naming
# each upward include, when there is one.

# The layer of a file, by its path below engine/, from the bottom up.
function(layer_of path out)
  if(path MATCHES "^(base|platform)/")
    set(layer 0)
  elseif(path MATCHES "^definition/")
    set(layer 1)
  elseif(path MATCHES "^input/")
    set(layer 2)
  elseif(path MATCHES "^refdata/")
    set(layer 3)
  elseif(path MATCHES "^checks/")
    set(layer 4)
  elseif(path STREQUAL "rules.h")
    set(layer 5)  # the rule sets' view of layers 0 to 4
  elseif(path MATCHES "^report/")
    set(layer 6)
  elseif(path MATCHES "^run/" OR path STREQUAL "program.h")
    set(layer 7)
  elseif(path STREQUAL "engine.h")
    set(layer 8)  # every header, for the tests, benchmarks and fuzz targets
  else()
    set(layer "")
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

set(names "base/platform" "definition" "input" "refdata" "checks" "rules.h" "report" "run"
          "engine.h")

if(NOT ENGINE_DIR OR NOT IS_DIRECTORY "${ENGINE_DIR}")
  message(FATAL_ERROR "ENGINE_DIR must name the engine folder")
endif()
file(GLOB_RECURSE files RELATIVE "${ENGINE_DIR}" "${ENGINE_DIR}/*.h" "${ENGINE_DIR}/*.cpp")
list(SORT files)
set(faults "")
set(count 0)
foreach(file IN LISTS files)
  layer_of("${file}" layer)
  if(layer STREQUAL "")
    string(APPEND faults "  ${file}: in no layer\n")
    continue()
  endif()
  list(GET names ${layer} layer_name)
  file(STRINGS "${ENGINE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
    math(EXPR count "${count} + 1")
    # A header named from the file's own folder ("platform.h" in platform/).
    get_filename_component(folder "${file}" DIRECTORY)
    if(NOT folder STREQUAL "" AND EXISTS "${ENGINE_DIR}/${folder}/${header}")
      set(header "${folder}/${header}")
    endif()
    if(NOT EXISTS "${ENGINE_DIR}/${header}")
      string(APPEND faults "  ${file}: includes ${header}, no header of the engine\n")
      continue()
    endif()
    layer_of("${header}" header_layer)
    if(header_layer STREQUAL "")
      string(APPEND faults "  ${file}: includes ${header}, in no layer\n")
      continue()
    endif()
    list(GET names ${header_layer} header_layer_name)
    if(LIST)
      message("${file} (${layer_name}) -> ${header} (${header_layer_name})")
    endif()
    if(header_layer GREATER layer)
      string(APPEND faults
             "  ${file} (${layer_name}) includes ${header} (${header_layer_name}), a higher layer\n")
    endif()
  endforeach()
endforeach()
if(NOT faults STREQUAL "")
  message(FATAL_ERROR "The engine's include rule is broken:\n${faults}")
endif()
list(LENGTH files file_count)
message(STATUS "${count} includes of ${file_count} engine files, none of a higher layer")
