# Writes the sample project into a fresh folder, runs one example host on it and
# compares what it prints with engine_host.expected.
#   cmake -DWRITER=... -DHOST="cmd|args" -DWORK=dir -DEXPECTED=file -P check_host.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(project ${WORK}/sample.pro)
string(REPLACE "|" ";" HOST "${HOST}")
execute_process(COMMAND ${WRITER} ${project} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "writing the sample project failed: ${rc}")
endif()
execute_process(COMMAND ${HOST} ${project} RESULT_VARIABLE rc OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the host failed (${rc}):\n${out}${err}")
endif()
file(READ ${EXPECTED} expected)
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "the host printed\n${out}instead of\n${expected}")
endif()
file(REMOVE_RECURSE ${WORK})
