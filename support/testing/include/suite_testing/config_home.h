#pragma once
// A folder of the test program's own as $XDG_CONFIG_HOME, for as long as the object lives.
// Qt keeps what its dialogs remember (QtProject.conf) there and reads the variable once a
// process: a test program's Qt application makes one of these before it starts, so no test
// run writes the user's own configuration.

#include "suite_testing/scoped_env.h"
#include "suite_testing/temp_dir.h"

#include <string>

namespace suite_testing {

class ScopedConfigHome {
public:
  ScopedConfigHome() : env_("XDG_CONFIG_HOME", dir_.Path()) {}
  const std::string &Path() const { return dir_.Path(); }

private:
  TempDir dir_; // made first, removed last
  ScopedEnv env_;
};

} // namespace suite_testing
