// Fuzzes the font-file reader and the glyph interpreter: any bytes read as a font or give
// 103, 104 or 105, and every glyph of a font read strokes without leaving its byte code.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/runtime/slot.h"
#include "core/records/fonts.h"
#include "drafting/text.h"
#include "drafting/wendrel_plot.h"

namespace {

// A project with one font table entry, freed at the end of the scope.
struct Project {
  int slot = slot_Create();
  Project() {
    if (slot < 0)
      std::abort();
    slot_SetTransaction(slot);
    slot_SetCurrent(slot);
    slot_InitProject();
    font_FreeAll();
    if (font_AddFontFile(0, "fuzz") != 0 || font_Count() != 1)
      std::abort();
  }
  ~Project() {
    dn_db_FreeProjectData();
    slot_Free(slot);
    slot_SetTransaction(-1);
    slot_SetCurrent(-1);
  }
};

int Run(const uint8_t *data, size_t size) {
  FontEntry *e = font_Entry(0);
  const int res = text_ReadFontBytes(data, size, *e);
  if (res != 0 && res != 103 && res != 104 && res != 105)
    std::abort();
  if (res != 0)
    return 0;
  e->loaded = 0;
  text_State()->cache = 1;
  if (text_SelectFont(0) != 0)
    std::abort();
  std::string all;
  for (int c = 1; c < 256; ++c)
    all += static_cast<char>(c == '\n' ? ' ' : c);
  text_SetHeight(1);
  double angle = 30;
  text_SetAngle(&angle);
  double xs[4], ys[4];
  int lines = 0;
  const double width = font_StrWidth(all.c_str(), 0, 0, 1, &lines);
  if (lines != 1)
    std::abort();
  text_ComputeBox(0, 0, width, 1, 1, 1, xs, ys);
  int32_t error = 0;
  text_DrawString(all.c_str(), corvex::PLOT_EXTENTS, &error);
  return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  corvex::EngineLock lock;
  Project project;
  return Run(data, size);
}
