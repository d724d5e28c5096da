# Writes the sample project into a fresh folder, runs one example host on it and
# compares what it prints with engine_host.expected.
#   cmake -DWRITER=... -DHOST="cmd|args" -DNAME=name -DEXPECTED=file -P check_host.cmake
# The folder is made in the temporary folder and removed afterwards.
include(${CMAKE_CURRENT_LIST_DIR}/work_folder.cmake)
set(project ${WORK}/sample.pro)
string(REPLACE "|" ";" HOST "${HOST}")
execute_process(COMMAND ${WRITER} ${project} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE_RECURSE ${WORK})
  message(FATAL_ERROR "writing the sample project failed: ${rc}")
endif()
execute_process(COMMAND ${HOST} ${project} RESULT_VARIABLE rc OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  file(REMOVE_RECURSE ${WORK})
  message(FATAL_ERROR "the host failed (${rc}):\n${out}${err}")
endif()
file(READ ${EXPECTED} expected)
file(REMOVE_RECURSE ${WORK})
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "the host printed\n${out}instead of\n${expected}")
endif()
