// Settings groups of the other engine subsystems (labels, views, drafting, terrain, drainage,
// road design, lots) as the main block keeps them. The project file carries each group in its
// own chunk (core/file/chunk_settings.h). Runs of text fields that travel as one block of bytes are
// kept as that block, byte for byte; the offsets of their texts are given beside them.
// `#k` names the value that the group's get export reports in its k-th argument.
#pragma once

#include <cstdint>

#include "core/runtime/settings.h"

namespace corvex {
constexpr int kUs = kUnitSystems;
} // namespace corvex

// Abbreviations and headings (chunks 1045, 1046, 1039, 1027), in export order.
struct AbbrevSettings {
  char curve[12][8] = {};      // DN_GetAbbrevCurveSettings; 11 and 12 travel in 1039
  // The table headings of DN_GetAbbrevTableSettings travel beside the curve abbreviations
  // (1045) but live in the label-table settings: entries 1 and 2 are the line-table label
  // names, entries 3 to 10 the eight label names (core/records/table.h).
  char profile[12][8] = {};    // DN_GetAbbrevProfileSettings
  char spiral[11][8] = {};     // DN_GetAbbrevSpiralSettings (chunk 1039)
  char pointLabel[12][9] = {}; // DN_GetAbbrevPointLabelSettings (chunk 1027)
};

// 1047: project information.
struct ProjectInfoGroup {
  double value = 0;
  int32_t ints[5] = {}; // three times the creation time, 0, 15
  char userName[33] = {};
};

// 1023: general settings, lot-subdivision defaults, design lengths and older fields.
struct GeneralGroup {
  double reals[10] = {};
  double lot[13] = {}; // lot_GetDefaults #1..#13 (index k - 1)
  double real11 = 0;
  double design[corvex::kUs][4] = {}; // DN_GetDesignSettings #3..#6 per unit system
  double designValue = 0;
  // The twenty integers in file order; positions 0, 1, 10-13 and 15 are kept in the unit and
  // traverse settings and are written from there.
  int32_t ints[20] = {};
  char chars[91] = {}; // bytes 0-1, 83, 85, 87 and 89 are kept in the older unit fields
  int32_t int811 = 0;
  uint8_t lotBytes[4] = {}; // byte 2: lot default #15
  int32_t lot16 = 0;
  int32_t int815 = 0;
};
namespace corvex {
constexpr int kGeneralLayer1 = 2, kGeneralLayer2 = 3; // layer indices among the integers
constexpr int kGeneralLot14 = 16;
} // namespace corvex

// 1018: contours (DN_GetContourSettings).
struct ContourGroup {
  double reals[4] = {}; // #1, setting, #2, #3
  int32_t ints[11] = {}; // #4, #5, #6, #13, #7, #8, #9, #10, setting, #12, #11
  // byte setting; text[17] #17 at 1; text[17] #18 at 18; four bytes at 35; text[13] #19 at 39
  uint8_t texts[52] = {};
  int32_t c15 = 0, c16 = 0;
  // The fields as contouring reads them. #11 is delete old and #12 the level kind: a new
  // project's 1 and 0 give the documented defaults only in that order.
  static constexpr int kInterval = 0, kLabelSpacing = 2, kMinimumLength = 3; // reals
  static constexpr int kMajorEvery = 0, kLabelEvery = 1, kSmoothing = 2, kDepressions = 3,
                       kLabels = 4, kGap = 5, kEndLabels = 6, kCrowded = 7, kLevelKind = 9,
                       kDeleteOld = 10; // ints
  static constexpr int kNegateByte = 0, kStyleAt = 39; // texts; c15 leader, c16 depression linetype
};

// 1002: drafting (DN_GetDraftSettings).
struct DraftGroup {
  double head = 0;
  double gapFactor = 0;      // #1
  float oldDrawingScale = 0; // the project-wide drawing scale of files before 840
  // The two draft angles that follow in the file live in the label-table settings.
  float textGap[corvex::kUs] = {};     // #3, setting A
  float lineSpacing[corvex::kUs] = {}; // #4, setting B: text line spacing (text_GetLineSpacing)
  int32_t bearingArrow = 0;            // #6
  int32_t pens[4] = {};                // #10..#13
  float detailHeight[corvex::kUs] = {}; // #5, setting C (from 855)
  int32_t headingPercent = 0;           // #14
};

// 1020: terrain links (DN_GetLinkSettings) with two volume values.
struct LinkGroup {
  double real1 = 0; // hull angle in degrees (#1 reports it in radians)
  double link2 = 0; // hull length
  int32_t int1 = 0; // remove flat triangles
  int32_t link5 = 0; // extra link slots per point
  // #7, #9, rejects to layer 0 (kLinkRejectsToLayer0), a setting, DN_GetVolumeSettings #10
  int32_t ints5[5] = {};
  // 54 setting bytes; text[17] #14 at 54, #17 at 71, DN_GetDtmLayer #1 at 88, #16 at 105,
  // #15 at 122, a setting at 139, DN_GetVolumeSettings #15 at 156
  uint8_t texts[173] = {};
  int32_t link4 = 0;
  double link3 = 0;  // flat tolerance
  int32_t link6 = 0; // insertion stride
  int32_t link10 = 0, link11 = 0;
  int32_t link12 = 0, int850 = 0; // int850: check rings after linking
  int32_t link13 = 0;
  int32_t relink = 1; // the model must be rebuilt; not stored in the file
};
namespace corvex {
constexpr int kLinkRejectsToLayer0 = 2; // index in LinkGroup::ints5
} // namespace corvex

// 1034.
struct Group1034 {
  double value = 0;
  int32_t ints[7] = {};
  char text[17] = {};
};

// 1015: project texts.
struct ProjectTexts {
  char text82[82] = {};
  char text2[2] = {};
  // The project title that follows in the file is the main block's `projectTitle`.
};

// 1048: the hydrology and drainage definitions (DN_GetDrainageSettings). The texts travel as
// one block of 84 bytes in this order.
struct HydroSettings {
  double depth = 0;             // #1: the least pond depth of the drainage analysis
  int32_t returnPeriods[11] = {}; // the storms are the leading positive entries
  int32_t unread = 0;
  int32_t interval = 0;      // minutes between hydrograph ordinates
  int32_t stormDuration = 0; // hours: 6, 24, 72 or 120
  int32_t rateFactor = 0;    // peak rate factor (484 the standard unit hydrograph)
  char layer[17] = {};       // #2
  char rainfallTable[33] = {};
  char distribution[33] = {}; // the 24-hour rainfall distribution
  char flag = 0;
};
using DrainageGroup = HydroSettings;

// 1096: stream settings (DN_GetStreamSettings).
struct StreamGroup {
  double reals[9] = {}; // #1..#9
  int32_t ints[7] = {}; // #10..#16
  char name1[15] = {};  // #17
  char name2[15] = {};  // #18
};

// 1097: vertical-alignment design (DN_GetRdsValDesignSettings).
struct ValDesignGroup {
  double v1 = 0, v4 = 0, v5 = 0;
  double v2[corvex::kUs] = {}, v3[corvex::kUs] = {}, v6[corvex::kUs] = {};
  int32_t v7 = 0, v8 = 0, v9 = 0, v10 = 0;
  char file[corvex::kUs][256] = {}; // #11
};

// 1039: horizontal labels (DN_GetHorzLabelSettings).
struct HorzLabelGroup {
  double head = 0;
  double v[6][corvex::kUs] = {}; // #1..#6
  int32_t v7 = 0, v8 = 0, v9 = 0, v10 = 0, int816 = 0, v11 = 0;
  // two setting bytes; text #14 at 34; text #15 at 82 (the abbreviations placed in between
  // are kept in AbbrevSettings)
  uint8_t texts[186] = {};
  char v16[13] = {};
};

// 1010 and 1011 (point labels and their style) are the main block's `pointLabels`.

// 1036: label-set switches (the older large-area factor is kept with the older unit fields,
// the switch itself with the label-table settings).
struct LabelSetSwitches {
  float value = 0;
};

// 1064: label-set style.
struct LabelSetStyle {
  float f[6] = {};
  int32_t value = 0;
  char text1[16] = {}, text2[16] = {};
  uint8_t b1 = 0, b2 = 0;
  int32_t hjust = 0; // 0 left, 1 centre, 2 right
};

// 1027: vertical, grid and point labels (DN_GetVertLabelSettings, DN_GetHorzGridLabelSettings,
// DN_GetVertGridLabelSettings).
struct LabelGroup {
  double vert1 = 0;
  double real2 = 0;
  double horzGrid1[corvex::kUs] = {};
  double vertGrid1[corvex::kUs] = {}, vertGrid2[corvex::kUs] = {};
  double reals5[5] = {};
  uint8_t block127[127] = {}; // point-label abbreviations 1-11 at 19 + 9k (AbbrevSettings)
  char vertGrid4[17] = {};
  char vert13[17] = {};
  // text[17] vertGrid #5, DN_GetHorzLabelSettings #13 at 17, horzGrid #3 at 34, 12 bytes
  uint8_t block63[63] = {};
  int32_t int1 = 0;
  double vert2 = 0, vert3 = 0;
  int32_t vert6 = 0, vert7 = 0;
  char vert14[40] = {};
  double vert4 = 0;
  int32_t vert8 = 0, vert9 = 0, vert10 = 0;
  double vert5 = 0;
  // text[13] vert #15, #16, #17, vertGrid #6, #7, horzGrid #4
  uint8_t block78[78] = {};
  int32_t int840 = 0;
};

// 1040: map texts; 1037: map settings (DN_GetMapSettings).
struct MapTexts {
  uint8_t block[173] = {}; // two bytes; text[9] #4, #5, #6; sixteen text[9] #7
};
struct MapGroup {
  double real = 0;
  int32_t value = 0;
  uint8_t block[112] = {}; // text[9] #1, #2, #3, 85 bytes
};

// 1021: profiles (DN_GetProfileSettings).
struct ProfileGroup {
  double p3 = 0, p1 = 0;
  int32_t p6 = 0;
  uint8_t block[38] = {}; // four bytes; text[17] #8 at 4; text[17] #7 at 21
  int32_t p4 = 0;
  double p2 = 0; // #2; the file does not carry it
  // The window of view 17 is the view table's `profileWindow` (not stored in the file).
};

// 1035: design slopes (DN_GetDesignSettings, DN_GetSetSlopes).
struct DesignSlopeGroup {
  double reals[2] = {};
  uint8_t bytes[8] = {};
  int32_t int840 = 0;
  // The design breakline kind text ("SOFT", "HARD", "SHARP", "DEAD") after the two flag
  // letters.
  static constexpr int kKindAt = 2, kKindSize = 6;
};

// The design type of the design settings (what DN_GetDesignSettings reports last): 3 for a
// kind beginning with 'D', 1 with 'H', 2 with 'S' followed by 'H', else 0. New sets take it.
int settings_GetDesignType();

// 1041: the sewer definitions. The texts travel as one block of 101 bytes in this order.
struct SewerSettings {
  double manholeDrop = 0;  // drop across a manhole
  double sumpDepth = 0;    // floor below the lowest invert
  double minCover = 0;
  double designSlope = 0;
  double profileStep = 0;  // depth step of the water-surface profiles
  double manningK = 0;     // Manning unit constant (1.0 metric, 1.49 imperial)
  int32_t unused = 0;
  char text32[33] = {};    // not used by the network
  char pipeShape[17] = {}; // its first letter is the shape letter of the size tables
  char pipeSize[17] = {};
  char manholeShape[17] = {};
  char manholeSize[17] = {};
  int32_t dischargeMethod = 0; // 0 none, 1 summation of inflows, 2 rational (Q = CIA)
  int32_t returnPeriod = 0;    // the rainfall table's key
};
using PipeGroup = SewerSettings;

// 1014: the three values of the retired terrain settings.
struct RetiredTerrain {
  double reals[3] = {};
};

// 1101: texts (DN_GetTextSettings).
struct TextGroup {
  double v1[corvex::kUs] = {}; // #1
  int32_t v2 = 0, v3 = 0, v4 = 0, v5 = 0;
};

// 1001: active record and user settings. The active linear record is kept by the active
// record module, the active value and both user settings in the main block's life-cycle fields.
struct ActiveGroup {
  int32_t ints[3] = {};
  char fileName[81] = {};
};

// 1017 (the eight views) is the main block's `views` (core/records/views.h).

// 1066: volumes (DN_GetVolumeSettings).
struct VolumeGroup {
  double reals[6] = {}; // #5, #6, #3, #4, #2, #1
  int32_t ints[5] = {}; // setting, setting, #14, #9, #13
  uint8_t bytes[4] = {};
  double v7 = 0, v8 = 0;
};

// 1031: cross sections (DN_GetXSettings).
struct XsGroup {
  double reals[6] = {}; // #4, #5, setting, #2, #1, #3
  int32_t int1 = 0, x6 = 0;
  uint8_t bytes[2] = {};
  double r10[10] = {};
  int32_t int812 = 0;
  double real812 = 0;
  char text1[12] = {};
  double r3a[3] = {};
  char text2[12] = {};
  double r3b[3] = {};
  char text3[20] = {};
  int32_t ints821[2] = {};
};

struct SubsystemSettings {
  AbbrevSettings abbrev;
  ProjectInfoGroup info;
  GeneralGroup general;
  ContourGroup contour;
  DraftGroup draft;
  LinkGroup link;
  Group1034 group1034;
  ProjectTexts texts;
  DrainageGroup drainage;
  StreamGroup stream;
  ValDesignGroup valDesign;
  HorzLabelGroup horzLabel;
  LabelSetSwitches labelSet;
  LabelSetStyle labelSetStyle;
  LabelGroup labels;
  MapTexts mapTexts;
  MapGroup map;
  ProfileGroup profile;
  DesignSlopeGroup designSlope;
  PipeGroup pipe;
  RetiredTerrain retiredTerrain;
  TextGroup text;
  ActiveGroup active;
  VolumeGroup volume;
  XsGroup xs;
  uint8_t plotBytes[2] = {}; // the plot settings' two unnamed bytes (after plotByte1, plotByte2)
  int32_t blockDefSetting = 0; // 1053
};

// The current project's groups, or none.
SubsystemSettings *settings_Groups();
