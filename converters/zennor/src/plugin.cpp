/*
 * Finds the plug-in libraries of the install directory and converts through them. The listing, the
 * extension query and the conversion each open the library anew through OpenPlugin and keep no
 * handle between calls. The last two take a path as ListPlugins stored it and accept it only when
 * it names a file directly in the install directory. ConvertPlugin judges the outcome by comparing
 * the destination file before and after the call.
 */
#include "plugin.h"

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ludden.h"
#include "platform/messages.h"
#include "text_io.h"
#include "zennor_plugin.h"

namespace zennor {
namespace {

constexpr std::size_t kMaxName = 19;

// The file, opened without following a link, when it may be loaded.
int OpenTrusted(const std::string& path) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a link, and O_NONBLOCK keeps
  // a FIFO without a writer from blocking it. The checks use the descriptor, not the path again.
  // The caller must close what is returned.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_uid == ::getuid() || st.st_uid == 0) &&
                  (st.st_mode & S_IWOTH) == 0;
  if (!ok) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Works on the text alone, without resolving links or reading the disk. Closing slashes go, so
// "/app/" equals "/app", but "/" itself stays.
std::string Normal(const std::string& path) {
  std::string s = std::filesystem::path(path).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The file name of `path` when `path` lies in the install directory.
bool NameInInstallDir(const std::string& installDir, const std::string& path, std::string& name) {
  name = NameOf(path);
  // For the directory "/app", the path "/app/./a.so" passes; "/app/sub/a.so" fails, since its name
  // joined to the directory gives "/app/a.so".
  return !name.empty() && !installDir.empty() && Normal(JoinPath(installDir, name)) == Normal(path);
}

// A library without ZennorString and a null answer both give an empty string. The result is a
// copy, so it outlasts the library.
std::string String(const platform::Library& library, int id, std::size_t max) {
  const auto text = library.Function<ZennorStringFunction>("ZennorString");
  const char* s = text ? text(id) : nullptr;
  return s ? std::string(s).substr(0, max) : std::string();
}

// Whether the file at `path` holds output the conversion wrote: it is there,
// not empty, and not the file `before` describes, left untouched.
bool Wrote(const std::string &path, const struct stat *before) {
  struct stat after {};
  if (::stat(path.c_str(), &after) != 0 || after.st_size == 0)
    return false;
  if (!before)
    return true;
  // Device and inode tell a replaced file, size and times one written in place. The change time
  // counts too, since a program can set the modification time back.
  return after.st_dev != before->st_dev || after.st_ino != before->st_ino ||
         after.st_size != before->st_size || after.st_mtim.tv_sec != before->st_mtim.tv_sec ||
         after.st_mtim.tv_nsec != before->st_mtim.tv_nsec ||
         after.st_ctim.tv_sec != before->st_ctim.tv_sec ||
         after.st_ctim.tv_nsec != before->st_ctim.tv_nsec;
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

platform::Library OpenPlugin(const std::string& installDir, const std::string& name) {
  // A slash in the name could lead out of the folder or into a subfolder, so such a name gives a
  // library that is not open.
  if (installDir.empty() || name.empty() || name.find('/') != std::string::npos) return {};
  const int fd = OpenTrusted(JoinPath(installDir, name));
  if (fd < 0) return {};
  // Every later step reads the file that was checked, whatever the folder
  // holds by then.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  platform::Library library;
  // The symbol is looked up first because loading a shared library already runs its initializers.
  if (platform::ExportsSymbol(self, "ZennorString")) library = platform::Library::Open(self);
  ::close(fd);
  return library;
}

std::vector<PluginEntry> ListPlugins(const std::string& installDir) {
  std::vector<PluginEntry> entries;
  if (installDir.empty()) return entries;
  FF_Result* found = FF_Find(installDir.c_str(), "*.SO");
  if (!found) return entries;
  const int count = FF_FileCount(found);
  for (int i = 0; i < count; ++i) {
    char dir[LUDDEN_MAX_PATH] = "";
    char name[LUDDEN_MAX_PATH] = "";
    FF_File(found, i, dir, name, nullptr, nullptr);
    std::string label;
    {
      const platform::Library library = OpenPlugin(installDir, name);
      if (!library.IsOpen() || String(library, ZENNOR_STRING_MARKER, kMaxName) != ZENNOR_METHOD_MARKER) continue;
      label = String(library, ZENNOR_STRING_NAME, kMaxName);
    }
    if (!label.empty()) entries.push_back({label, JoinPath(installDir, name)});
  }
  FF_Free(found);
  return entries;
}

std::string PluginExtension(const std::string& installDir, const std::string& path) {
  std::string name;
  if (!NameInInstallDir(installDir, path, name)) return {};
  const platform::Library library = OpenPlugin(installDir, name);
  if (!library.IsOpen()) return {};
  // Four characters leave room for a leading dot: ".TXT" and "TXT" both end as ".TXT", while
  // "TEXT" is cut to ".TEX".
  std::string ext = String(library, ZENNOR_STRING_EXTENSION, 4);
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  ext = ext.substr(0, 3);
  return "." + (ext.empty() ? std::string("ASC") : ext);
}

ConvertResult ConvertPlugin(const std::string& installDir, const std::string& path, const std::string& source,
                            const std::string& destination) {
  std::string name;
  if (!NameInInstallDir(installDir, path, name)) return ConvertResult::Failed;
  const platform::Library library = OpenPlugin(installDir, name);
  if (!library.IsOpen()) return ConvertResult::Failed;
  const auto convert = library.Function<ZennorConvertFunction>("Convert");
  if (!convert) {
    platform::Messages().Show("Function Convert not found in DLL " + name + ".", "XYZ to Third Party Conversion",
                              platform::MessageButtons::Ok, platform::MessageIcon::Error);
    return ConvertResult::Failed;
  }
  // Taken before the call, since Wrote needs the old state to tell new output from a file that was
  // already there.
  struct stat before {};
  const bool existed = ::stat(destination.c_str(), &before) == 0;
  convert(source.c_str(), destination.c_str());
  if (!Wrote(destination, existed ? &before : nullptr)) {
    ShowMessage(std::string(kNothingWritten) + "\n" + name + " wrote nothing to " + destination +
                ".");
    return ConvertResult::NoPoints;
  }
  return ConvertResult::Done;
}

}  // namespace zennor
