// The work folder of an engine benchmark: made under `folder`, removed with this object,
// holding the engine's v5server.ini with tables sized for `capacity` records (and any
// further lines); the engine is pointed at it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/runtime/engine.h"

// The folder a benchmark works in: argument `index` when given, else $TMPDIR when set, else /tmp.
inline std::string BenchFolderArg(int argc, char **argv, int index) {
  const char *tmp = std::getenv("TMPDIR");
  return argc > index ? argv[index] : tmp && *tmp ? tmp : "/tmp";
}

class BenchFolder {
 public:
  bool Make(const std::string &folder, const char *name, long capacity, const char *moreIni = "") {
    dir_ = folder + "/" + name + "_XXXXXX";
    if (!mkdtemp(dir_.data())) {
      dir_.clear();
      return false;
    }
    std::ofstream(dir_ + "/v5server.ini") << "[DBTYPE]\nmaxRec=" << capacity << "\nmaxPt=" << capacity
                                          << "\n" << moreIni;
    path_SetEngineDir(dir_.c_str());
    return true;
  }
  ~BenchFolder() {
    if (dir_.empty())
      return;
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  const std::string &Dir() const { return dir_; }

 private:
  std::string dir_;
};
