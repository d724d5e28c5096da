# Sets WORK to a fresh folder named NAME-<random> in the temporary folder (TMPDIR, as the
# tests' other files), for check_example.cmake and check_host.cmake.
if(DEFINED ENV{TMPDIR} AND NOT "$ENV{TMPDIR}" STREQUAL "")
  set(temp "$ENV{TMPDIR}")
else()
  set(temp /tmp)
endif()
string(RANDOM LENGTH 8 suffix)
set(WORK "${temp}/${NAME}-${suffix}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
