// Fuzzes the font-file reader and the glyph interpreter: any bytes read as a font or give
// 103, 104 or 105, and every glyph of a font read strokes without leaving its byte code.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/records/fonts.h"
#include "drafting/text.h"
#include "drafting/wendrel_plot.h"
#include "testing/fuzz_project.h"

namespace {

// A project with one font table entry, freed at the end of the scope.
struct Project {
  corvex::testing::FuzzProject project;
  Project() {
    font_FreeAll();
    if (font_AddFontFile(0, "fuzz") != 0 || font_Count() != 1)
      std::abort();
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
  Project project;
  return Run(data, size);
}
