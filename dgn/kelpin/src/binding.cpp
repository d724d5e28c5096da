// Binding of Draxel. The library is found only beside Kelpin's own library, never along a
// search path that a project's folder or other input could steer, and its entry points are
// checked in the file before any of its code runs.
#include "binding.h"

#include <dlfcn.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace kelpin {

DraxelApi g_dgn{};

namespace {

constexpr const char *kEntryPoints[] = {
    "dgnInit",       "dgnTerm",    "dgnOpen",          "dgnOpenR",
    "dgnOpenCreate", "dgnClose",   "dgnGetFileHeader", "dgnStartEntityRead",
    "dgnEntRead",    "dgnEntWrite"};

std::string FolderOf(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

// The absolute name of the file mapped at `address`, from the process's map list; empty when
// there is none (or the file is gone).
std::string MappedFileOf(const void *address) {
  const auto at = reinterpret_cast<uintptr_t>(address);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long long start = 0, end = 0;
    int used = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx %*s %*s %*s %*s %n", &start, &end, &used) < 2 ||
        used == 0 || at < start || at >= end)
      continue;
    const std::string name = line.substr(static_cast<size_t>(used));
    const std::string deleted = " (deleted)";
    if (name.empty() || name[0] != '/' ||
        (name.size() >= deleted.size() &&
         name.compare(name.size() - deleted.size(), deleted.size(), deleted) == 0))
      return {};
    return name;
  }
  return {};
}

} // namespace

std::string dgnx_OwnFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&dgnx_OwnFolder), &info) == 0 || !info.dli_fname)
    return {};
  std::string file = info.dli_fname;
  if (file.empty() || file[0] != '/') {
    // The main program itself (linked in, as the tests are): its file from the kernel.
    Dl_info program{};
    const void *headers = reinterpret_cast<const void *>(getauxval(AT_PHDR));
    const bool isProgram =
        headers && dladdr(headers, &program) != 0 && program.dli_fbase == info.dli_fbase;
    if (isProgram) {
      char exe[PATH_MAX];
      const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
      if (n <= 0)
        return {};
      file.assign(exe, static_cast<size_t>(n));
    } else {
      // A library loaded by a relative path (a host's "build/bin/libkelpin.so"): the file the
      // kernel mapped, whatever the working folder is now.
      file = MappedFileOf(reinterpret_cast<const void *>(&dgnx_OwnFolder));
      if (file.empty())
        return {};
    }
  }
  return FolderOf(file);
}

int dgnx_BindLibrary(platform::Library *module) {
  *module = platform::Library();
  const std::string folder = dgnx_OwnFolder();
  if (folder.empty())
    return 0;
  const std::string path = folder + "/" + kDraxelFile;
  if (access(path.c_str(), R_OK) != 0)
    return 0;
  if (!platform::ExportsSymbols(path, kEntryPoints))
    return 0;
  platform::Library library = platform::Library::Open(path);
  if (!library.IsOpen())
    return 0;
  void *entries[std::size(kEntryPoints)];
  for (size_t i = 0; i < std::size(kEntryPoints); ++i)
    if (!(entries[i] = library.Symbol(kEntryPoints[i])))
      return 0;
  g_dgn.init = reinterpret_cast<decltype(g_dgn.init)>(entries[0]);
  g_dgn.term = reinterpret_cast<decltype(g_dgn.term)>(entries[1]);
  g_dgn.open = reinterpret_cast<decltype(g_dgn.open)>(entries[2]);
  g_dgn.openR = reinterpret_cast<decltype(g_dgn.openR)>(entries[3]);
  g_dgn.openCreate = reinterpret_cast<decltype(g_dgn.openCreate)>(entries[4]);
  g_dgn.close = reinterpret_cast<decltype(g_dgn.close)>(entries[5]);
  g_dgn.getFileHeader = reinterpret_cast<decltype(g_dgn.getFileHeader)>(entries[6]);
  g_dgn.startEntityRead = reinterpret_cast<decltype(g_dgn.startEntityRead)>(entries[7]);
  g_dgn.entRead = reinterpret_cast<decltype(g_dgn.entRead)>(entries[8]);
  g_dgn.entWrite = reinterpret_cast<decltype(g_dgn.entWrite)>(entries[9]);
  *module = std::move(library);
  g_dgn.init();
  return 1;
}

int dgnx_UnbindLibrary(platform::Library *module) {
  if (module->IsOpen()) {
    g_dgn.term();
    module->Close();
  }
  return 0;
}

} // namespace kelpin
