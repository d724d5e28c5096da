// Helpers for tests linked with the engine objects (they reach internal functions).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <suite_testing/scoped_env.h>

#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/runtime/slot.h"

namespace corvex::testing {

// A fresh directory under the temporary directory, removed with everything in it.
class TempDir {
public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvex-XXXXXX").string();
    if (mkdtemp(pattern.data()))
      path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::filesystem::path &path() const { return path_; }
  std::string operator/(const std::string &name) const { return (path_ / name).string(); }

  // Writes a file (bytes as given) and returns its path.
  std::string Write(const std::string &name, const std::string &text) const {
    std::string file = *this / name;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A project made current the way a new transaction context makes it: a slot selected as
// transaction and current project, initialised, with use count 1. Freed at the end.
class CurrentProject {
public:
  CurrentProject() {
    EngineLock lock;
    slot_ = slot_Create();
    if (slot_ < 0)
      return;
    slot_SetTransaction(slot_);
    slot_SetCurrent(slot_);
    slot_InitProject();
    slot_AddRef(slot_);
  }
  ~CurrentProject() {
    EngineLock lock;
    if (slot_ < 0)
      return;
    slot_SetCurrent(slot_);
    if (slot_Release(slot_) == 0) {
      dn_db_FreeProjectData();
      slot_Free(slot_);
    }
    slot_SetTransaction(-1);
    slot_SetCurrent(-1);
  }
  CurrentProject(const CurrentProject &) = delete;
  CurrentProject &operator=(const CurrentProject &) = delete;

  int slot() const { return slot_; }

private:
  int slot_ = -1;
};

// Sets an environment variable for its scope; a null value unsets it.
class ScopedEnv {
public:
  ScopedEnv(const char *name, const char *value) {
    if (value)
      env_.Set(name, value);
    else
      env_.Unset(name);
  }

private:
  suite_testing::ScopedEnv env_;
};

// True when another thread can take the engine lock at once (nobody holds it).
inline bool LockIsFree() {
  bool free = false;
  std::thread other([&] {
    if (engine_TryEnterCriticalSection()) {
      free = true;
      engine_LeaveCriticalSection();
    }
  });
  other.join();
  return free;
}

} // namespace corvex::testing
