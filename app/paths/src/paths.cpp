// Install directory, INI file, project directory and search paths.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include <dlfcn.h>
#include <sys/stat.h>

#include "ludden.h"
#include "platform/profile.h"
#include "state.h"

namespace ludden {

// A function-local static is built on the first call, so other code may use the paths whatever the
// order of static initialization.
Paths& State() {
  static Paths paths;
  return paths;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int CopyOut(const std::string& text, int size, char* buffer) {
  if (!buffer || size <= 0)
    return 0;
  // One place is reserved for the terminator: size 5 copies at most 4 characters and returns 4. An
  // empty text also returns 0, just like a null buffer.
  std::size_t n = std::min(text.size(), static_cast<std::size_t>(size) - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

namespace {
// An object of this library; its address tells which file the library is.
const char kAnchor = 0;
}  // namespace

const std::string& InstallDir() {
  std::string& dir = State().installDir;
  // A found folder is kept for the life of the process. A failure leaves the string empty, so the
  // next call tries again.
  if (dir.empty()) {
    Dl_info info{};
    if (dladdr(&kAnchor, &info) != 0 && info.dli_fname) {
      // The loader names the file as the run path led to it ("$ORIGIN/../bin" from a
      // program of another folder): the folder is the file's own.
      char *real = ::realpath(info.dli_fname, nullptr);
      std::string file = real ? real : info.dli_fname;
      // Freeing null does nothing, so this also holds when realpath failed and the loader's own
      // name was used.
      std::free(real);
      std::size_t slash = file.rfind('/');
      if (slash != std::string::npos) {
        // The folder keeps its closing '/', which GetAppIniFile relies on when it appends the file
        // name directly.
        std::string folder = file.substr(0, slash + 1);
        if (folder.size() < kMaxPath)
          dir = folder;
      }
    }
  }
  return dir;
}

const std::string& ProjectDir() {
  std::string& dir = State().projectDir;
  if (dir.empty())
    dir = InstallDir();
  return dir;
}

const std::string& CustomizationPath() {
  std::string& path = State().customizationPath;
  // A list from which SetAppCustomizationSearchPath kept no folder is stored empty, so the next
  // read goes back to the install directory.
  if (path.empty())
    path = InstallDir();
  return path;
}

namespace {

// The root "/" becomes empty here, and callers have to deal with that themselves.
std::string WithoutTrailingSeparators(std::string text) {
  while (!text.empty() && (text.back() == '/' || text.back() == '\\'))
    text.pop_back();
  return text;
}

bool OnFloppyDrive(const std::string& folder) {
  return folder.size() >= 2 && folder[1] == ':' &&
         (folder[0] == 'A' || folder[0] == 'a' || folder[0] == 'B' || folder[0] == 'b');
}

}  // namespace
}  // namespace ludden

using namespace ludden;

extern "C" {

// The first file found is kept, and later calls ignore both name and variable. Failed searches are
// not kept, so a later call may still succeed. The return value is the number of characters
// copied.
LUDDEN_API int GetAppIniFile(const char* name, const char* variable, int size, char* buffer) {
  try {
    std::string& ini = State().iniFile;
    if (ini.empty()) {
      const char* value = variable ? std::getenv(variable) : nullptr;
      std::string found;
      // A variable that is set, even to an empty text, decides alone: if it names no regular file
      // the call fails without trying the install directory.
      if (value) {
        found = value;
        if (found.size() >= kMaxPath || !IsRegularFile(found))
          return 0;
      } else {
        if (!name || InstallDir().empty())
          return 0;
        found = InstallDir() + name;
        if (found.size() >= kMaxPath || !IsRegularFile(found))
          return 0;
      }
      ini = found;
    }
    return CopyOut(ini, size, buffer);
  } catch (const std::exception&) {
    return 0;
  }
}

LUDDEN_API int SetAppIniFile(const char* path) {
  try {
    if (!path || std::strlen(path) >= kMaxPath || !IsRegularFile(path))
      return 0;
    State().iniFile = path;
    return 1;
  } catch (const std::exception&) {
    return 0;
  }
}

LUDDEN_API int GetAppProjectDir(int size, char* buffer) {
  try {
    const std::string& dir = ProjectDir();
    return dir.empty() ? 0 : CopyOut(dir, size, buffer);
  } catch (const std::exception&) {
    return 0;
  }
}

// The trimmed text serves only the folder check. What is stored, and written to the INI file, is
// the text as given, closing separator included.
LUDDEN_API int SetAppProjectDir(const char* folder) {
  try {
    if (!folder)
      return 0;
    std::string trimmed = WithoutTrailingSeparators(folder);
    if (trimmed.size() >= kMaxPath || std::strlen(folder) >= kMaxPath)
      return 0;
    // A path of separators alone was trimmed to nothing and is checked as the root.
    if (!IsDirectory(trimmed.empty() ? std::string("/") : trimmed))
      return 0;
    const std::string& ini = State().iniFile;
    // Only an INI file already found or set is written to; none is searched for here. The outcome
    // of the write is not looked at, so the directory is set either way.
    if (!ini.empty() && !OnFloppyDrive(folder))
      platform::WritePrivateProfileString("System", "ProjectDirectory", folder, ini.c_str());
    State().projectDir = folder;
    return 1;
  } catch (const std::exception&) {
    return 0;
  }
}

LUDDEN_API int GetAppCustomizationSearchPath(int size, char* buffer) {
  try {
    return CopyOut(CustomizationPath(), size, buffer);
  } catch (const std::exception&) {
    return 0;
  }
}

LUDDEN_API int SetAppCustomizationSearchPath(const char* list) {
  try {
    if (!list || std::strlen(list) > kMaxPath)
      return 0;
    std::string kept;
    std::string_view rest = list;
    for (;;) {
      std::size_t semi = rest.find(';');
      std::string folder = WithoutTrailingSeparators(std::string(rest.substr(0, semi)));
      // Empty pieces and folders that do not exist drop out. Every kept folder gets its own ';',
      // so "A/;;B" is stored as "A;B;".
      if (IsDirectory(folder))
        kept += folder + ";";
      if (semi == std::string_view::npos)
        break;
      rest.remove_prefix(semi + 1);
    }
    // The added ';' can make the list longer than the input: one folder of 259 characters gives
    // 260, and the cut takes the ';' off again.
    if (kept.size() >= kMaxPath)
      kept.resize(kMaxPath - 1);
    State().customizationPath = kept;
    return 1;
  } catch (const std::exception&) {
    return 0;
  }
}

LUDDEN_API int GetAppInstallDir(int size, char* buffer) {
  try {
    const std::string& dir = InstallDir();
    return dir.empty() ? 0 : CopyOut(dir, size, buffer);
  } catch (const std::exception&) {
    return 0;
  }
}

LUDDEN_API int GetAppSearchPath(int size, char* buffer) {
  try {
    const std::string& project = ProjectDir();
    const std::string& custom = CustomizationPath();
    const std::string& install = InstallDir();
    // The 3 stands for two ';' and the terminator. Unlike the other getters, this one refuses a
    // short buffer and returns 1, not a length. The sign is tested before the cast, which would
    // turn a negative size into a huge one.
    if (!buffer || size < 0 ||
        static_cast<std::size_t>(size) < project.size() + custom.size() + install.size() + 3)
      return 0;
    CopyOut(project + ";" + custom + ";" + install, size, buffer);
    return 1;
  } catch (const std::exception&) {
    return 0;
  }
}

}  // extern "C"
