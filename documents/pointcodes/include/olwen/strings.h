// Texts and ids of the point-code plug-in's resources.
#pragma once

namespace olwen {

inline constexpr unsigned kResourceId = 3000;
inline constexpr const char *kDocString =
    "\nPCO\nPcodes\nPcodes (*.pco;*.cod)\n.pco;.cod\nPCodeFileType\nOV "
    "Fenwray Pcodes File";

// Commands of the point-code view.
enum : int {
  ID_SORT_BY_DESCRIPTION = 37500,
  ID_SORT_BY_ABBREVIATION = 37501,
  ID_SORT_BY_NUMBER = 37502,
  ID_RENUMBER = 10026,
};

// What the plug-in's own find and replace dialogs tell when they close (the dialog goes with
// the signal).
enum : int {
  MSG_FIND_CLOSED = 31114,
  MSG_REPLACE_CLOSED = 31115,
};

inline constexpr const char *kPromptSortByDescription = "Sort file by Pcode description"; // 37500
inline constexpr const char *kPromptSortByAbbreviation =
    "Sort file by Pcode abbreviation text";                                     // 37501
inline constexpr const char *kPromptSortByNumber = "Sort file by Pcode number"; // 37502
inline constexpr const char *kMsgRenumber =                                     // 37504
    "Warning:  All Pcodes will be renumbered consecutively, starting at Pcode 1.  \n"
    "Do you wish to continue?";
inline constexpr const char *kMsgSaveFailed = "File save failed."; // 37506
inline constexpr const char *kColumnHeadings =
    "Pcode Num.|Abbrev. Text|Description|Extension";               // 37507
inline constexpr const char *kMsgOpenFailed = "File open failed."; // 37508

inline constexpr const char *kColumnCaptions[4] = {"&Pcode Number", "Abbreviated &Text",
                                                   "De&scription", "&Extension"};
// The find dialog's mask takes at most this many characters.
inline constexpr int kMaxFindMask = 10;

} // namespace olwen
