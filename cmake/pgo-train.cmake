# The training runs of a DORV_PGO build (cmake/pgo.cmake), as a script:
#
#   cmake -DINSTRUMENTED=DIR -DSOURCE=DIR -DWORK=DIR -DPROFILE=DIR [-DMERGE=llvm-profdata]
#         -P cmake/pgo-train.cmake
#
# The instrumented programs of INSTRUMENTED run in WORK, beside the shipped
# code lists and the built rule texts, on files that its generate_records
# makes: for each record, comma-separated plain and quoted and fixed-length,
# about 3% faulty, and a Welsh file for -g3, each with -q -z (read, check
# and split), -q -e0 (full validation) and -x -w0 (the reports written).
# The seeds are not those of the benchmarks' files. The old profile in
# PROFILE is removed first; with MERGE (Clang) the raw profiles are merged
# into PROFILE/merged.profdata.
foreach(name INSTRUMENTED SOURCE WORK PROFILE)
  if(NOT ${name})
    message(FATAL_ERROR "pgo-train.cmake: -D${name}= is missing")
  endif()
endforeach()
set(lines 20000)

file(REMOVE_RECURSE ${PROFILE} ${WORK})
file(MAKE_DIRECTORY ${PROFILE} ${WORK})
file(GLOB reference ${SOURCE}/data/5702?va.csv ${INSTRUMENTED}/data/5702?.bin
     ${INSTRUMENTED}/data/5702?rl.csv)
file(COPY ${reference} ${SOURCE}/data/klemcode.csv ${SOURCE}/data/postcode.csv
     DESTINATION ${WORK})

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  # 1: a clean file, 0: a faulty one; anything else is a failed run.
  if(NOT status MATCHES "^[01]$")
    message(FATAL_ERROR "training run failed (${status}): ${ARGN}\n${out}")
  endif()
endfunction()

set(generator ${INSTRUMENTED}/tools/generate_records)
# Each form: the generator's options, the file's ending, the program's own
# switches.
set(plain_options --format csv)
set(plain_file csv)
set(quoted_options --quoted)
set(quoted_file csv)
set(fixed_options --format fixed)
set(fixed_file txt)
set(fixed_switches -tf)
set(wales_options --country wales)
set(wales_file csv)
set(wales_switches -g3)
set(seed 31)
foreach(program 57026 57025)
  if(program STREQUAL "57026")
    set(validator ${INSTRUMENTED}/contract/57026)
  else()
    set(validator ${INSTRUMENTED}/person/57025)
  endif()
  foreach(form plain quoted fixed wales)
    set(file ${program}-${form}.${${form}_file})
    execute_process(COMMAND ${generator} --program ${program} --records ${lines}
                            ${${form}_options} --faults 3% --seed ${seed} -o ${WORK}/${file}
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "generate_records failed (${status}) for ${file}")
    endif()
    math(EXPR seed "${seed} + 1")
    run(${validator} ${file} -q -z ${${form}_switches})
    run(${validator} ${file} -q -e0 ${${form}_switches})
    run(${validator} ${file} -q -x -w0 ${${form}_switches})
  endforeach()
endforeach()

if(MERGE)
  file(GLOB raw ${PROFILE}/*.profraw)
  execute_process(COMMAND ${MERGE} merge -o ${PROFILE}/merged.profdata ${raw}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${MERGE} merge failed (${status})")
  endif()
else()
  file(GLOB_RECURSE counts ${PROFILE}/*.gcda)
  if(NOT counts)
    message(FATAL_ERROR "the training runs left no profile in ${PROFILE}")
  endif()
endif()
