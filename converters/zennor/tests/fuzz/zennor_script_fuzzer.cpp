// Reads arbitrary bytes as a ".znf" script and a label=value source (cut apart at the
// first form feed): every format the script names converts the source, and so does every
// built-in format.
#include <cstdint>
#include <string>
#include <vector>

#include "builtin.h"
#include "platform/messages.h"
#include "script.h"
#include "suite_testing/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const auto &folder = suite_testing::FuzzFolder::Get();
  const std::string text(reinterpret_cast<const char *>(data), size);
  const std::size_t cut = text.find('\f');
  const std::string script = folder.Write("FORMATS.ZNF", text.substr(0, cut));
  const std::string source =
      folder.Write("points.xyz", cut == std::string::npos ? std::string() : text.substr(cut + 1));
  const std::string destination = folder.File("points.out");
  platform::RecordingMessageSink sink;
  platform::ScopedMessageSink scoped(sink);
  zennor::Progress progress;

  std::vector<std::string> names = zennor::ScriptNames(script);
  if (names.size() > 4)
    names.resize(4);
  for (const std::string &name : names) {
    zennor::Script read;
    zennor::ReadScript(script, name, read);
    zennor::ScriptExtension(script, name);
    zennor::ConvertScript(script, name, source, destination, progress);
  }
  for (int format = zennor::kFirstFormat; format <= zennor::kLastFormat; ++format)
    zennor::ConvertBuiltin(source, destination, static_cast<zennor::Format>(format), progress);
  return 0;
}
