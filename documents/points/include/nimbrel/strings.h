// Texts and ids of the points plug-in's resources.
#pragma once

namespace nimbrel {

inline constexpr unsigned kResourceId = 2600;
inline constexpr const char *kDocString =
    "\nPTS\nPoints\nPoints (*.pts)\n.pts\nPTSFileType\nPoints File";

// Commands of the points view and document.
enum : int {
  ID_SORT_BY_RANGE = 37000,
  ID_SORT_BY_POINT = 37001,
  ID_CONVERT_TO_AREA = 37002,
  ID_RENUMBER = 10026,
};

// What the plug-in's own find and replace dialogs tell when they close (the dialog goes with
// the signal).
enum : int {
  MSG_FIND_CLOSED = 21114,
  MSG_REPLACE_CLOSED = 21115,
};

inline constexpr const char *kPromptSortByRange = "Open the sort options dialog box";    // 37000
inline constexpr const char *kPromptSortByPoint = "Sort a points file by point number";  // 37001
inline constexpr const char *kPromptConvert = "Convert a points file into an area file"; // 37002
inline constexpr const char *kColumnHeadings =
    "Point Num.|Northing|Easting|Elevation|Descriptor/Name"; // 37004
inline constexpr const char *kMsgRenumber =                  // 37005
    "Warning:  All Points will be renumbered consecutively, starting at Point 1.  \n"
    "Do you wish to continue?";
inline constexpr const char *kMsgOpenFailed = "File open failed.";            // 37006
inline constexpr const char *kMsgConvertFailed = "Conversion to Are failed."; // 37007
inline constexpr const char *kMsgSaveFailed = "File save failed.";            // 37008
inline constexpr const char *kMsgParsingFailed = "File parsing failed.";
inline constexpr const char *kConversionSucceeded = ": conversion succeeded.";
inline constexpr const char *kMsgSemicolonNumber =
    "A point number may not start with \";\": the line would be read back as a comment and "
    "the point's coordinates would be lost.";

// Column widths in pixels.
inline constexpr int kColumnWidths[5] = {80, 80, 80, 80, 120};
inline constexpr const char *kColumnCaptions[5] = {"&Point Number", "&Northing", "&Easting",
                                                   "Ele&vation", "&Descriptor/Name"};

} // namespace nimbrel
