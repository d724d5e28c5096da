#pragma once
// The fieldbook writer: the activities of an XYZ results list as a Softdesk fieldbook
// (".fbk"), with field notes passed through the code aliases of Default.fbc.

#include <string>

class CQBXyzParser;

// The line keywords by index; index 6 (kFbkNoKeyword) is none.
inline constexpr const char* fbk_Keywords[6] = {"BEGIN", "CLOSE", "CONT", "START", "END", "RECALL"};
inline constexpr int kFbkBegin = 0;
inline constexpr int kFbkClose = 1;
inline constexpr int kFbkCont = 2;
inline constexpr int kFbkStart = 3;
inline constexpr int kFbkEnd = 4;
inline constexpr int kFbkRecall = 5;
inline constexpr int kFbkNoKeyword = 6;

// Errors of fbk_WriteFieldbook.
inline constexpr int kFbkErrorNoActivity = 0;
inline constexpr int kFbkErrorFile = 1;
inline constexpr int kFbkErrorField = 2;

// The code aliases of one fieldbook.
struct CFbcAliasTable {
  static constexpr int kMaxEntries = 100;
  struct Entry {
    std::string alias;
    std::string code;
    int keyword = kFbkNoKeyword;  // the keyword the code equals, else kFbkNoKeyword
  };
  Entry entries[kMaxEntries];
  int count = 0;
};

// "<install directory>Default.fbc".
std::string fbk_AliasFilePath();

// Reads the alias file at `path` (default: fbk_AliasFilePath()) into the table: one
// "alias=code" a line, both as written (a CR before the line end aside). False for a
// missing file, a line without '=' (a blank one too) or a 101st alias.
bool fbk_LoadAliases(CFbcAliasTable& table);
bool fbk_LoadAliases(CFbcAliasTable& table, const std::string& path);

// Adds an entry; with 100 entries held, false after the message
// "Too many aliases defined in *.FBC file".
bool fbk_AddAlias(CFbcAliasTable& table, const std::string& alias, const std::string& code);

// The note text through the aliases: an alias of a RECALL code matches the text before
// its first '.', which then gives "<code> <rest>"; any other alias matches the whole text.
// Without a match the text stays and the keyword is kFbkNoKeyword. True when one matched.
bool fbk_TranslateCode(const CFbcAliasTable& table, const std::string& text, std::string& out,
                       int& keyword);

// Appends `keyword` and the fields up to the first empty one, each followed by one space,
// and the line end, when at least `fieldCount - optionalCount` leading fields are given:
// 1. Otherwise nothing is appended, *error is kFbkErrorField and the answer 0.
int fbk_WriteRecord(std::string& file, const char* keyword, const std::string* fields,
                    int fieldCount, int optionalCount, int* error);

// Writes the fieldbook of the results list: 1 written, else 0 with *error one of the
// kFbkError values. The file is replaced only by a complete fieldbook, so a failure leaves
// an earlier file of that name as it was. Units start from the settings (CQBSettings).
int fbk_WriteFieldbook(const char* path, CQBXyzParser& results, int* error);
// The same with the alias file named.
int fbk_WriteFieldbook(const char* path, CQBXyzParser& results, int* error,
                       const std::string& aliasFile);
