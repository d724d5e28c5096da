// Texts and ids of the raw-data plug-in's document and view.
#pragma once

namespace obrin {

inline constexpr unsigned kResourceId = 3403;
inline constexpr const char *kDocString =
    "\nRAW\nRaw Data\nRaw Data (*.raw; *.job)\n.raw;.job\nRAWFileType\nOV Fenwray Raw Data File";

enum : int {
  ID_SHOW_LABEL_TEXT = 10021,
  ID_SHOW_ACTIVITY_TEXT = 10022,
  ID_SHOW_ACTIVITY_NUMBERS = 10023,
  ID_SHOW_PCODE_TEXT = 10024,
  ID_SHOW_PCODE_NUMBERS = 10025,
  ID_RENUMBER = 10026,
  ID_FIND_UNDEFINED_PCODES = 38000,
  ID_CONVERT_TO_PTS = 38002,
  ID_CONVERT_TO_XYZ = 38003,
  ID_CONVERT_TO_DXF = 38004,
  ID_CONVERT_TO_ARE = 38005,
  ID_CONVERT_TO_FBK = 38006,
  ID_CONVERT_TO_PRO = 38029,
  ID_CONVERT_TO_RAW = 38030,
  ID_FILE_SAVE = 57603,
  ID_FILE_SAVE_AS = 57604,
};

inline constexpr const char *kMsgOpenFailed = // 38007
    "Open file failed!\nPlease verify the correct file name was given.";
// A file that was read but is not a RAW file: the name was right, the line says what is wrong.
inline constexpr const char *kMsgReadFailed = "Open file failed!";
inline constexpr const char *kMsgAreFailed = "Conversion to Are failed."; // 38008
inline constexpr const char *kMsgSaveFailed = "File save failed.";        // 38010
inline constexpr const char *kMsgEditedJob = "Cannot save an edited JOB file!";
inline constexpr const char *kMsgRawOverJob =
    "A JOB file is saved as a RAW file: please choose a name that does not end in .job.";
inline constexpr const char *kMsgParseError = "Error parsing %s\nLine %d: %s";
inline constexpr const char *kMsgChanged = " has been changed.\nDo you want to save the changes?";
inline constexpr const char *kConversionSucceeded = ": conversion succeeded.";
inline constexpr const char *kMsgRenumber = // 3405
    "Warning:  All sideshot points will be renumbered consecutively, starting at point number "
    "1.\nDo you wish to continue?";
inline constexpr const char *kColumnHeadings = "Label Num.|Label Text|Data";
inline constexpr const char *kMsgInvalidId = "You must enter valid ID.";
inline constexpr const char *kPromptUndefinedPcodes = "Highlight all undefined Pcodes in file";

// The label-text column of a comment row.
inline constexpr const char *kCommentText = "Comment";

} // namespace obrin
