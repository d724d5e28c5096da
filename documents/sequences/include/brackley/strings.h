// Texts and ids of the sequence plug-in's resources.
#pragma once

namespace brackley {

inline constexpr unsigned kResourceId = 4600;
inline constexpr unsigned kTypeDialogId = 4601;
inline constexpr const char *kDocString =
    "\nUDS\nUDS\nUDS (*.uds)\n.uds\nUDSFileType\nOV Fenwray UDS File";

// Commands of the sequence view.
enum : int {
  ID_SHOW_LABEL_TEXT = 10021,
  ID_INSERT_LABEL_TYPE = 39500,
};

// Posted by the Insert Label Type dialog: low word the type, high word the linked sequence.
enum : int { MSG_INSERT_LABEL_TYPE = 5280 };

inline constexpr const char *kPromptInsertLabelType =
    "Bring up the Insert Label Type dialog box";                                    // 39500
inline constexpr const char *kMsgInvalidLabel = "You must enter a valid Label ID."; // 39503
inline constexpr const char *kMsgNoSelection = "No selection made.";                // 39504
inline constexpr const char *kMsgSaveFailed = "File save failed.";                  // 39505
inline constexpr const char *kColumnHeadings = "Label Num|Label Text|Label Type";   // 39506
inline constexpr const char *kMsgOpenFailed = "File open failed.";                  // 39507
inline constexpr const char *kMsgLineIncorrect =
    "Line %d is incorrect.  You must re-enter\nthe line before the UDS may be saved.";
inline constexpr const char *kMsgInvalidType = "\"%s\" is not a valid type for label %d.";

// The label-text column of a comment row.
inline constexpr const char *kCommentText = "Comment";
// The start lines of a new sequence.
inline constexpr int kNameLabel = 343;
inline constexpr const char *kNewName = "UDSNAME";
inline constexpr int kLogonLabel = 79;
inline constexpr const char *kLogonType = "10";

} // namespace brackley
