// Texts and ids of the area plug-in's resources.
#pragma once

namespace yarrick {

inline constexpr unsigned kResourceId = 1400;
inline constexpr const char *kDocString =
    "\nARE\nArea\nArea (*.are)\n.are\nAREFileType\nOV Fenwray Area File";

// Commands of the area view and document.
enum : int {
  ID_CONVERT_TO_POINTS = 35500,
  ID_SHOW_LABEL_TEXT = 10021,
  ID_RENUMBER = 10026,
  ID_SELECT_PCODE = 10033,
};

inline constexpr const char *kMsgRenumber = // 35503
    "Warning:  All sideshot points will be renumbered  consecutively, starting at point number 1. "
    "\n"
    "Do you wish to continue?";
inline constexpr const char *kMsgSaveFailed = "File save failed.";           // 35505
inline constexpr const char *kColumnHeadings = "Label Num.|Label Text|Data"; // 35506
inline constexpr const char *kMsgInvalidId = "You must enter a valid ID.";   // 35507
inline constexpr const char *kMsgPcodeFailed = "Pcode selection failed.";    // 35508
inline constexpr const char *kMsgOpenFailed = "File open failed.";           // 35509
inline constexpr const char *kConversionSucceeded = ": conversion succeeded.";

// The label-text column of a comment row.
inline constexpr const char *kCommentText = "Comment";

} // namespace yarrick
