/*
 * Turns angle texts into radians and back by handing the work to the engine through a replaceable
 * table of four calls. Both directions map the unit code to the engine's notation number first.
 * Parsing passes that number as an argument, while formatting borrows the project's COGO settings:
 * read, change, format, restore.
 */
#include <corvex.h>
#include <obrin/angle_text.h>

#include <vector>

const AngleEngine& CorvexAngleEngine() {
  static const AngleEngine engine{DN_GetCogoSettings, DN_SetCogoSettings, DN_FormatAngle,
                                  DN_ParseAngle};
  return engine;
}

int EngineAngleNotation(int unitCode) {
  switch (unitCode) {
    case 2:
      return 3;
    case 3:
      return 4;
    case 4:
      return 6;
    default:
      return 5;
  }
}

double ParseAngleText(const std::string& text, int unitCode, const AngleEngine& engine) {
  // The engine upper-cases the text in place: it gets a copy of its own.
  std::vector<char> buffer(text.begin(), text.end());
  // The terminator keeps the buffer non-empty even for an empty text, and it is counted in the
  // size passed below.
  buffer.push_back('\0');
  double angle = 0.0;
  int32_t kind = 0;
  const int result =
      engine.parseAngle(EngineAngleNotation(unitCode), static_cast<int32_t>(buffer.size()),
                        buffer.data(), &angle, &kind);
  // A failed parse and a genuine zero angle look the same to the caller.
  return result == 0 ? angle : 0.0;
}

namespace {

struct CogoSettings {
  double curveBase = 0.0;
  int32_t angleNotation = 0, verticalNotation = 0, directionReference = 0, directionFlag = 0,
          angleInputKind = 0, verticalKind = 0, distanceKind = 0;
};

int Write(const AngleEngine& engine, const CogoSettings& s) {
  return engine.setCogoSettings(s.curveBase, s.angleNotation, s.verticalNotation,
                                s.directionReference, s.directionFlag, s.angleInputKind,
                                s.verticalKind, s.distanceKind);
}

constexpr double kFullCircle = 6.283185307179586;

}  // namespace

std::string FormatAngleText(double radians, int unitCode, const AngleEngine& engine) {
  CogoSettings saved;
  if (engine.getCogoSettings(&saved.curveBase, &saved.angleNotation, &saved.verticalNotation,
                             &saved.directionReference, &saved.directionFlag, &saved.angleInputKind,
                             &saved.verticalKind, &saved.distanceKind) != 0)
    return {};
  // The engine writes format -1 in the project's notation: it becomes the unit's for one call.
  CogoSettings changed = saved;
  changed.angleNotation = EngineAngleNotation(unitCode);
  std::string text;
  if (Write(engine, changed) == 0) {
    // One turn is added, so -1.5708 becomes 4.7124.
    if (radians < 0) radians += kFullCircle;
    char buffer[65] = {};
    if (engine.formatAngle(radians, -1, unitCode == 2 ? 0 : 4, buffer) == 0) text = buffer;
  }
  // Runs even when the changed settings were refused or formatting failed, so neither path skips
  // the restore.
  Write(engine, saved);
  return text;
}
