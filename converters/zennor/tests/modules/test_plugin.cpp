// A conversion plug-in for the tests. PLUGIN_FULL has a name, an extension and
// Convert; PLUGIN_NONAME has no name; PLUGIN_BARE has neither an extension nor
// Convert; PLUGIN_SILENT's Convert writes nothing (only an empty file for the
// source "empty"). Loading it sets ZENNOR_TEST_LOADED to its variant.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "zennor_plugin.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

#if defined(PLUGIN_FULL)
constexpr const char* kVariant = "full";
#elif defined(PLUGIN_NONAME)
constexpr const char* kVariant = "noname";
#elif defined(PLUGIN_SILENT)
constexpr const char *kVariant = "silent";
#else
constexpr const char* kVariant = "bare";
#endif

__attribute__((constructor)) void Loaded() { setenv("ZENNOR_TEST_LOADED", kVariant, 1); }

}  // namespace

EXPORT const char* ZennorString(int id) {
  switch (id) {
    case ZENNOR_STRING_MARKER: return ZENNOR_METHOD_MARKER;
#if !defined(PLUGIN_NONAME)
    case ZENNOR_STRING_NAME: return "Test Points";
#endif
#if defined(PLUGIN_FULL)
    case ZENNOR_STRING_EXTENSION: return "rpt";
#endif
    default: return nullptr;
  }
}

#if defined(PLUGIN_SILENT)
EXPORT int Convert(const char *source, const char *destination) {
  if (std::string_view(source) == "empty") {
    std::FILE *out = std::fopen(destination, "wb");
    if (out)
      std::fclose(out);
  }
  return 1;
}
#elif !defined(PLUGIN_BARE)
// Writes the two paths, so the test sees what it was given.
EXPORT int Convert(const char* source, const char* destination) {
  std::FILE* out = std::fopen(destination, "wb");
  if (!out) return 0;
  std::fprintf(out, "%s|%s", source, destination);
  std::fclose(out);
  return 1;
}
#endif
