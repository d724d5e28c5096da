#pragma once
// Conversion plug-in libraries of the install directory.

#include <string>
#include <vector>

#include "builtin.h"
#include "platform/library.h"

namespace zennor {

// Loads the library `name` of the install directory, but only when it is a
// regular file (not a link) owned by the user or root, not writable by
// others, whose dynamic symbols (read without loading it) export
// ZennorString. Closed when it fails any of these.
platform::Library OpenPlugin(const std::string& installDir, const std::string& name);

struct PluginEntry {
  std::string name;  // at most 19 characters
  std::string path;
};

// The plug-ins of the install directory that carry the marker and a name, in
// the finder's order.
std::vector<PluginEntry> ListPlugins(const std::string& installDir);

// The plug-in's extension: a dot and at most three characters, ".ASC" when
// it names none; empty when it does not load.
std::string PluginExtension(const std::string& installDir, const std::string& path);

// Runs the plug-in's Convert on the source and the destination.
ConvertResult ConvertPlugin(const std::string& installDir, const std::string& path, const std::string& source,
                            const std::string& destination);

// `folder` and `name` joined with one "/".
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace zennor
