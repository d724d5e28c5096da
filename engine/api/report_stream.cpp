// The report data stream: one-byte commands, header and body lines with a 16-bit length,
// written to the current report stream; the report parameters; the generator's messages.
#include <cstring>

#include "api/report.h"
#include "core/runtime/host.h"
#include "core/file/stream.h"

using namespace corvex;

namespace {
BinStream *g_stream = nullptr;
ReportParams g_params;
char g_message[256] = {};
} // namespace

void report_SetStream(BinStream *stream) { g_stream = stream; }
BinStream *report_GetStream() { return g_stream; }
ReportParams &report_Params() { return g_params; }

const char *report_LastMessage() { return g_message; }

void report_Message(const char *text) {
  std::strncpy(g_message, text ? text : "", sizeof g_message - 1);
  g_message[sizeof g_message - 1] = '\0';
  host_MessageText(-1, g_message);
}

int report_WriteCommandN(int command, const char *text, std::size_t length) {
  if (command < RC_BEGIN || command > RC_END) {
    report_Message("unknown report cmd");
    return 0;
  }
  BinStream *s = g_stream;
  if (!s)
    return 0;
  const uint8_t byte = static_cast<uint8_t>(command);
  io::Put(s, byte);
  if (command == RC_HEADER_LINE || command == RC_BODY_LINE) {
    // The length field holds less than 32768; a longer line is cut there.
    if (!text)
      length = 0;
    if (length > 32767)
      length = 32767;
    io::Put(s, static_cast<uint16_t>(length));
    io::PutBytes(s, text, length);
  }
  return stream_GetError(s, nullptr);
}

int report_WriteCommand(int command, const char *text) {
  return report_WriteCommandN(command, text, text ? std::strlen(text) : 0);
}
