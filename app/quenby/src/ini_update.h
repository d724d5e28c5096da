// The program's INI file beside it, brought up to the one the build made: the build owns
// the keys it writes (the document types and their plug-ins); everything else a user or the
// program put into the file stays.
#pragma once

#include <string>

namespace quenby {

// A missing `target` becomes a copy of `made`. An existing one gets every key of `made`
// whose value differs, in place, with its own line ends, other keys, sections and comments
// kept. False (and `error`) when a file could not be read or written; the target then
// holds the keys written before the failure, each write whole.
bool UpdateIniFile(const std::string &made, const std::string &target, std::string &error);

} // namespace quenby
