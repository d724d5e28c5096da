// The report generator: report definitions read from ".rdf" files, the report data stream
// that carries reports to the host, the phrase interpreter that fills a definition's
// phrases with values, and the built-in traverse, profile and free-points reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/records/reports.h"

struct BinStream;

namespace corvex {

// Phrase numbers (1-based) of the built-in reports.
enum ReportPhrase : int {
  PH_TITL = 1,
  PH_LBEG,
  PH_LLIN,
  PH_LTNC,
  PH_LRDC,
  PH_LCCP,
  PH_LCUV,
  PH_LSPR,
  PH_CBEG,
  PH_CLTN,
  PH_CLRD,
  PH_CLCP,
  PH_CLIN,
  PH_CCCP,
  PH_CCRV,
  PH_CCUV,
  PH_CSPR,
  PH_COVR,
  PH_SPIN,
  PH_SPOT,
  PH_POLN,
  PH_POCV,
  PH_POSP,
  PH_ENLC,
  PH_ENLO,
  PH_ENCC,
  PH_ENCO,
  PH_VBEG,
  PH_VCUR,
  PH_VREV,
  PH_VCOM,
  PH_VPVI,
  PH_VEND,
  PH_VARC,
  PH_POVT,
  PH_POVC,
  PH_STEQ,
};

// Report data stream commands.
enum ReportCommand : int {
  RC_BEGIN = 1,
  RC_RESERVED = 2,
  RC_HEADER = 3,
  RC_HEADER_LINE = 4,
  RC_FORM_FEED = 5,
  RC_BODY_LINE = 6,
  RC_NEW_PAGE = 7,
  RC_MARK1 = 8,
  RC_MARK2 = 9,
  RC_MARK3 = 10,
  RC_END = 11,
};
} // namespace corvex

// ---- Definitions
// Loads "<base>.rdf" through the file search; error 0, 10 (no file) or 11 (no memory).
void report_LoadRdf(const char *base, int32_t *error);
// Adds a definition, replacing one of the same name (case ignored); it becomes current.
void report_AddDef(std::unique_ptr<ReportDef> def);
// Index of the definition of that name (case ignored), or -1; found: it becomes current
// and the first three option characters are given.
int report_FindByName(const char *name, int *option1, int *option2, int *option3);
// Name of definition |index| into 17 characters; -1 (empty name) past the count.
int report_GetName(int index, char *name);
int report_Count();
ReportDef *report_Current();
void report_FreeAll();

// ---- Stream
// The stream that receives report commands (process-wide).
void report_SetStream(BinStream *stream);
BinStream *report_GetStream();
// Writes one command (text for 4 and 6); 1 when the stream is in its error state after.
int report_WriteCommand(int command, const char *text);
int report_WriteCommandN(int command, const char *text, std::size_t length);

struct ReportParams {
  double stationInterval = 0;
  double verticalInterval = 0;
  double referenceAzimuth = 0; // degrees clockwise from north
  int32_t referencePoint = 0;
};
ReportParams &report_Params();

// ---- Interpreter
struct ReportPoint {
  double x = 0, y = 0, z = -9.99e29;
  double station = 0;
  int32_t number = 0; // 0 none
};

struct ReportVars {
  ReportPoint p1, p2, pr, ps, pa, pvi, pvc, pvt;
  int walksSet = 0;   // IFSE
  int walksPline = 0; // IFPL
  int legn = 0;
  double lnbr = 0, lnds = 0, lnsd = 0, lnva = -360, lndf = 0;
  int slopeKind = 12; // kind of lnsd: 12 horizontal, 13 slope
  double pacl = 0;
  double c1br = 0, c2br = 0, cang = 0, crad = 0.0001, cpix = 0, cpiy = 0;
  int direction = 1; // of the curve: +1 clockwise, -1 counter-clockwise
  double spln = 0, sazl = 0, sazs = 0, stnl = 0, stns = 0, spil = 0;
  int spilSet = 0;
  double spix = 0, spiy = 0, spaz = 0, apix = 0, apiy = 0, adel = 0;
  std::string name, layer, linetype;
  int colour = 0;
  double startX = 0, startY = 0; // the closure start
  double rptx = 0, rpty = 0, rccx = 0, rccy = 0, rtot = 0;
  double area = 0;
  double tlenBase = 0;
  double grd1 = 0, grd2 = 0; // ratios
  double vlen = 0, pvms = 0, pvmz = 0, pvsd = 0, pvrt = 0;
  int pvkf = 0;
  double eqbk = 0, eqah = 0;
  int eqdr = 1;
};

struct ReportState {
  std::string line;
  int output = 1;
  int headerMode = 0;
  int width = 0;
  ReportVars vars;
};
ReportState &report_State();

// Runs phrase 1..37 of the current definition: 0 ran to its end, 1 stopped.
int report_RunPhrase(int phrase);
// -1 sends the line, > 0 appends literal text, 0 appends a value (right-justified to the
// token width).
void report_AppendText(const char *text, int length);
void report_EmitLine(const char *text, std::size_t length);

// Helpers for the builders.
double report_RoundTo(double value, int decimals);
double report_AngleParts(double azimuth);
int report_Octant(double direction);
// Forgets the cached alignment of station and offset values.
void report_FreeAlignment();
// The last host message of the report generator (host messages keep the pointer).
const char *report_LastMessage();
void report_Message(const char *text);

// ---- Built-in reports (kind 1 traverse, 2 profile, 3 free points)
void report_Traverse(int32_t record, int32_t *error);
void report_Profile(int32_t record, int32_t *error);
void report_FreePoints(int32_t *error);
void report_StationEquations(double station);
