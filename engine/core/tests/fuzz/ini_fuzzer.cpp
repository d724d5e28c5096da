// Fuzzes the INI reader and writer and the wildcard match with arbitrary bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "core/runtime/ini.h"
#include "core/runtime/str.h"
#include "suite_testing/fuzz_folder.h"

// Stores the input as an INI file, reads it with several sections, keys and buffer sizes, rewrites
// one key and reads that back. The same bytes then serve as pattern and text of a wildcard match.
// Results are not compared, so a run fails just by crashing or hanging.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  const std::string file = suite_testing::FuzzFolder::Get().Path() + "/fuzz.ini";
  const char *path = file.c_str();
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0)
    return 0;
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    close(fd);
    unlink(path);
    return 0;
  }
  close(fd);

  char buffer[300];
  for (const char *section : {"DBTYPE", "USER", "S"}) {
    ini_GetString(section, "", "d", buffer, sizeof buffer, path);
    ini_GetString(section, "Proto", "d", buffer, sizeof buffer, path);
    ini_GetString(section, "k", "d", buffer, 7, path);
    ini_GetInt(section, "maxRec", 5, path);
  }
  ini_WriteKey("S", "k", "v", path);
  ini_GetString("S", "k", "", buffer, sizeof buffer, path);
  unlink(path);

  // First line as the pattern, the rest as the text.
  std::string::size_type cut = text.find('\n');
  // Without a line end, cut is npos: the whole input becomes the pattern and the text is empty. A
  // null byte ends either string early.
  std::string pattern = text.substr(0, cut);
  std::string subject = cut == std::string::npos ? "" : text.substr(cut + 1);
  str_WildcardMatch(pattern.c_str(), subject.c_str());
  return 0;
}
