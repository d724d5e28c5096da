// Reads arbitrary bytes as a project file into a fresh project.
#include <cstdint>
#include <string>
#include <unistd.h>

#include "core/file/project_file.h"
#include "testing/fuzz_project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  corvex::testing::FuzzProject project;
  const std::string path = corvex::testing::FuzzProject::Write("fuzz.pro", data, size);
  int32_t error = 0;
  project_Read(path.c_str(), 0, 0, 101, &error);
  unlink(path.c_str());
  return 0;
}
