// The drafting settings of the current project that the plot buffer, the text plotters and
// the text codes read.
#include "core/records/text_settings.h"

#include <cstring>

#include "core/file/dn_db.h"
#include "core/file/mainblock.h"
#include "core/runtime/settings.h"

TextDrawSettings *text_DrawSettings() {
  ProjectMainBlock *main = dn_db_Main();
  return main ? &main->textDraw : nullptr;
}

double text_SmallestSize() {
  const ProjectSettings *s = settings_Get();
  return s ? s->display.dispOpt3 : 5;
}

bool text_PenTableOn() {
  const ProjectSettings *s = settings_Get();
  return s && s->displayAuto.autoOpt2 != 0;
}

int text_PenBySize(double size) {
  const ProjectSettings *s = settings_Get();
  if (!s)
    return -1;
  const DisplayAutoSettings &a = s->displayAuto;
  const int u = settings_CurrentIndex();
  for (int k = 0; k < 6; ++k)
    if (a.autoInt[k] != 0 && size >= a.autoLow[u][k] && size <= a.autoHigh[u][k])
      return a.autoInt[k];
  return -1;
}

std::string text_CurvePrefix(TextCurvePrefix which) {
  const ProjectMainBlock *main = dn_db_Main();
  if (!main)
    return {};
  // the curve abbreviations start with the two line entries
  const char *field = main->groups.abbrev.curve[which + 2];
  return std::string(field, strnlen(field, sizeof main->groups.abbrev.curve[0]));
}
