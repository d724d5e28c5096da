// Texts and ids of the label plug-in's resources.
#pragma once

namespace cattrin {

inline constexpr unsigned kResourceId = 2200;
inline constexpr const char *kDocString =
    "\nLBL\nLabels\nLabels (*.lbl)\n.lbl\nLBLFileType\nOV Fenwray Labels File";

// Commands of the label view.
enum : int { ID_SHOW_LABEL_TEXT = 10021 };

inline constexpr const char *kMsgOpenFailed = "Not a valid LBL file.";             // 2202
inline constexpr const char *kMsgSaveFailed = "File save failed.";                 // 2203
inline constexpr const char *kColumnHeadings = "Label Num|Label Text|Description"; // 2204

} // namespace cattrin
