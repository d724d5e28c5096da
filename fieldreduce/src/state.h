// The field traverse: its record list and the module state beside it, one object per
// process that every part of the library reads and DN_FieldTClear resets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ashgrove {

constexpr double kUnset = -9.99e29;    // an unset value (elevations, absent fields)
constexpr double kUnsetPlan = -9.99e9; // computed x and y before a computation
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kDegToRad = 0.017453292519943295;

enum RecordType : int32_t {
  kBB = 0,
  kTR = 1,
  kSS = 2,
  kCB = 3,
  kRE = 4,
  kBS = 5,
  kFS = 6,
  kEL = 7,
  kVE = 8,
  kUN = 9,
  kNM = 10,
  kTY = 11,
  kSC = 12,
  kWT = 13,
  kOP = 14
};
constexpr int32_t kTypeCount = 15;

// The two-letter code of a record type.
const char *TypeCode(int32_t type);

// Status flags of TR, SS and EL records.
enum Status : int32_t {
  kOccupiedKnown = 1,
  kBacksightKnown = 2,
  kComputed = 4,
  kOverwrite = 8,
  kHasElevation = 16,
};

constexpr size_t kNoteLength = 87; // TR and SS notes
constexpr size_t kTextLength = 80; // RE texts and NM names

// One field record. Every type uses the fields named in its comment; a BB or CB keeps its
// direction as `horizontal` with its code as `angleCode`.
struct FieldTRecord {
  int32_t type = kBB;
  int32_t pos = 0; // its index in the list

  // Legs (TR, SS), observations (BS, FS) and elevation observations (EL; `occupied` is
  // its at-point).
  int32_t occupied = 0, backsight = 0, foresight = 0;
  double horizontal = 0; // degrees
  int32_t angleCode = 0;
  double vertical = 0; // degrees
  int32_t verticalCode = 0;
  double distance = 0;
  int32_t distanceCode = 0;
  double ih = 0, thfs = 0, thbs = 0;
  int32_t status = 0;
  double meanDistance = 0, meanVertical = 0; // written by the means
  double latitude = 0, departure = 0;        // TR, written by the closure
  double x = 0, y = 0, z = 0;                // computed foresight point
  int32_t elevationPoint = 0;                // TR: where the carried elevation applies
  double carried = 0, adjusted = 0;          // TR elevations
  double centroidDN = 0, centroidDE = 0;     // TR: occupied point from the centroid

  std::string text;                 // TR, SS note; RE text; NM name
  int32_t number = 0;               // NM
  int32_t traverseType = 0;         // TY
  int32_t option1 = 0, option2 = 0; // OP
  double scale = 0;                 // SC
  double ve = 0;                    // VE
  double wt1 = 0, wt2 = 0;          // WT

  bool IsLeg() const { return type == kTR || type == kSS; }
};

// Report column widths.
struct ReportWidths {
  int32_t occupied = 4, backsight = 4, foresight = 4, code = 14, line = 80;
};

// What the closure and the balance leave for the adjustment and the reports.
struct ClosureResults {
  int32_t angles = 0;     // TR legs walked
  double totalLength = 0; // horizontal distances times the scale in force
  double running = 0;     // running azimuth (degrees, clockwise from north)
  double closing = 0;     // closing azimuth
  double angularMisclosure = 0;
  double correction = 0; // per angle, signed
  double applied = 0;    // the correction per angle that the balance applied
  double latitudeMisclosure = 0, departureMisclosure = 0; // computed end - reference
  double lineAzimuth = 0, lineLength = 0;                 // from the computed end to the reference
  double accuracy = kUnset;
  double verticalMisclosure = 0; // reference - carried
  double sumAbsLatitude = 0, sumAbsDeparture = 0;
  double sumDepLatH = 0, sumLat2H = 0, sumDep2H = 0; // over legs of H >= 0.0001
  int32_t lastForesight = 0;
  double runningCarried = 0, runningAdjusted = 0;
  double endX = 0, endY = 0; // the computed end
};

// What the last adjustment used.
struct AdjustmentResults {
  int32_t method = 0; // 0 none, 1 compass, 2 transit, 3 Crandall, 4 least squares
  double kN = 0, kE = 0;
  double sigma = 0, c = 0, p = 0; // least squares
  double sxx = 0, syy = 0, sxy = 0;
  double c1 = 0, c2 = 0;
  double centroidX = 0, centroidY = 0;
};

struct FieldTState {
  std::vector<std::unique_ptr<FieldTRecord>> list;

  // The record after which index -1 inserts: none, the list head, or a record.
  enum class Append { kNone, kHead, kRecord } appendKind = Append::kNone;
  FieldTRecord *append = nullptr;

  bool changed = false;          // clear at load, set by every change and by Clear
  bool present[kTypeCount] = {}; // kept for BB, CB, VE, TY and OP
  int32_t traverseType = 0;
  int32_t option1 = 0, option2 = 0; // kept through Clear

  // Start and closing points found by the checks.
  int32_t startPoint = 0, closingPoint = 0;
  double startX = 0, startY = 0, startZ = kUnset;
  double closingX = 0, closingY = 0, closingZ = kUnset;
  int32_t closurePossible = 0;
  int32_t anglesBalanced = 1, elevationsBalanced = 1;

  double scale = 1; // the scale in force
  ReportWidths widths;
  ClosureResults closure;
  AdjustmentResults adjustment;

  // Grows on every change of the list or of a record's points; cached indexes compare it.
  uint64_t version = 0;

  int32_t Count() const { return static_cast<int32_t>(list.size()); }
  FieldTRecord *At(int32_t index) const {
    return index >= 0 && index < Count() ? list[static_cast<size_t>(index)].get() : nullptr;
  }
  // The record before `r` (null at the first).
  FieldTRecord *Before(const FieldTRecord *r) const { return At(r->pos - 1); }
  FieldTRecord *After(const FieldTRecord *r) const { return At(r->pos + 1); }
  // Stores the positions from `from` on after the list changed there.
  void Renumber(int32_t from);

  // DN_FieldTClear's reset of everything but the list and the options.
  void Reset();
};

FieldTState &State();

// Diagnostic texts; the hook discards them unless a test installs one.
using TraceHook = void (*)(const char *text);
void SetTraceHook(TraceHook hook);
void Trace(const char *format, ...) __attribute__((format(printf, 1, 2)));

} // namespace ashgrove
