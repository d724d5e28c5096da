#pragma once
// Angle texts of the reduction, read and written by the engine in the unit of a RAW file
// or of the settings: 1 gons, 2 degrees-minutes-seconds written ddd.mmss, 3 decimal
// degrees, 4 mils (any other code counts as gons).

#include <cstdint>
#include <string>

// The engine calls the angle texts make; tests replace single ones.
struct AngleEngine {
  int (*getCogoSettings)(double*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                         int32_t*);
  int (*setCogoSettings)(double, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
  int (*formatAngle)(double angle, int32_t style, int32_t precision, char* text);
  int (*parseAngle)(int32_t notation, int32_t reserved, char* text, double* angle, int32_t* kind);
};
// The engine's own exports.
const AngleEngine& CorvexAngleEngine();

// The engine's angle notation for a unit code: 3 dotted ddd.mmss, 4 decimal degrees,
// 5 gons, 6 mils.
int EngineAngleNotation(int unitCode);

// Radians of the text in the unit; 0.0 when the engine cannot read it.
double ParseAngleText(const std::string& text, int unitCode,
                      const AngleEngine& engine = CorvexAngleEngine());
// The angle (a negative one taken plus a full circle) in the unit, 0 decimals for
// degrees-minutes-seconds and 4 for the others; empty when the engine fails. The
// project's COGO settings are the same afterwards.
std::string FormatAngleText(double radians, int unitCode,
                            const AngleEngine& engine = CorvexAngleEngine());
