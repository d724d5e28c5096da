# Runs the steps of one worked example in a fresh folder and compares what they print,
# one after the other, with the expected file.
#   cmake -DNAME=name -DEXPECTED=file -DSTEP1="cmd|args" [-DSTEP2=...] ... -P check_example.cmake
# The steps run in a folder made in the temporary folder, so they name their files there
# relatively; it is removed afterwards, and kept (and named) only when the example fails.
# An argument "relative:<path>" is the path named relatively to that folder.
include(${CMAKE_CURRENT_LIST_DIR}/work_folder.cmake)
set(out "")
foreach(n RANGE 1 9)
  if(NOT DEFINED STEP${n})
    break()
  endif()
  string(REPLACE "|" ";" parts "${STEP${n}}")
  set(step "")
  foreach(part IN LISTS parts)
    if(part MATCHES "^relative:(.*)$")
      file(RELATIVE_PATH part ${WORK} ${CMAKE_MATCH_1})
    endif()
    list(APPEND step "${part}")
  endforeach()
  execute_process(COMMAND ${step} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc
    OUTPUT_VARIABLE step_out ERROR_VARIABLE step_err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "step ${n} failed (${rc}): ${STEP${n}}\n${step_out}${step_err}"
      "(kept in ${WORK})")
  endif()
  string(APPEND out "${step_out}")
endforeach()
file(READ ${EXPECTED} expected)
if(NOT out STREQUAL expected)
  file(WRITE ${WORK}/output.txt "${out}")
  message(FATAL_ERROR "the example printed\n${out}instead of\n${expected}"
    "(kept in ${WORK})")
endif()
file(REMOVE_RECURSE ${WORK})
