// Label-table operations: settings blocks, creating tables and adding entries for set
// segments, entry edits, the entry under a point, moving entries and the two dispatchers.
#pragma once

#include <cstdint>

struct TableBody;
struct TableEntry;

namespace corvex {
constexpr int kTableHeadBytes = 472; // the settings head copied by table_CopyHead
// Entry flag word
constexpr uint16_t kEntryStyleMask = 0x00ff;
constexpr uint16_t kEntryFlipped = 1u << 10;
constexpr uint16_t kEntryTagShown = 1u << 11;
constexpr uint16_t kEntryRefTurned = 1u << 12;
// Entry flag byte (the last byte of the entry's name field)
constexpr uint8_t kEntryNearStart = 1u << 2;
constexpr uint8_t kEntryCreated = 1u << 3;
} // namespace corvex

// The flag byte of an entry (kept after its 8-character name).
uint8_t &table_EntryFlagByte(TableEntry &entry);

// ---- Settings blocks (owned by the caller between Init and End)
// A new settings block with the defaults; none when memory is short.
TableBody *table_LabelTableInit();
void table_LabelTableEnd(TableBody *settings);

struct LabelTableValues {
  double x = 0, y = 0;
  double angle = 0; // azimuth in degrees
  double titleSize = 0.1, entrySize = 0.088;
  int32_t firstLine = 1, firstCurve = 1;
  int32_t titleStyle = 0, entryStyle = 0;
  int32_t optionA = 11, optionB = 14, optionC = 12;
  int32_t option1 = 0, option2 = 0, option3 = 0;
  int32_t kind = 3, planStyle = 5;
  int32_t optionWord = 1;
  int32_t freeze = 0;
  int32_t columns[10] = {2, 4, 128}; // ended by 128 unless ten are given
  char title1[17] = {}, title2[17] = {}, title3[17] = {};
  char linePrefix[9] = {}, curvePrefix[9] = {};
};

// Stores the values into a table head: a settings block, or the body of a TABLE record
// (record != 0), whose entries are renumbered when a first number changes. 0, or -1 for a
// kind outside 1 to 4 or a plan style 1 to 4 (the fields stored so far stay).
int table_StoreSettings(const LabelTableValues &values, TableBody *table, int32_t record);
// The values of a table head, with the project's freeze switch.
void table_ReadSettings(const TableBody *table, LabelTableValues *values);

// The project's label-table freeze switch.
int table_GetFreeze();
void table_SetFreeze(int on);

// ---- Tables and entries
// With *table 0 a table is made from the settings on the layer (its number goes to *table);
// with an element (1 or more) an entry is added for it. 0, or -1 (frozen, or an element was
// given and no entry could be made: a table made here is then marked deleted).
int table_LabelTableLabel(double x, double y, const TableBody *settings, int32_t *table,
                          int32_t set, int element, int layer);
// The entry of the set's segment at `element`, picked at (x, y). 0, or -1.
int table_AddEntryAt(double x, double y, int32_t table, int32_t set, int element);
int table_FlipEntry(int32_t table, int32_t set, int element);
int table_LabelEntrySeg(double x, double y, int32_t table, int32_t set, int element,
                        const char *style);
int table_EntryMakeText(int32_t table, int32_t set, int element);
int table_EntrySegOnOff(int32_t table, int32_t set, int element, int on);
int table_EntryTurnRef(int32_t table, int32_t set, int element);
// The entry (from 1) under the point, or -1 outside the table's box.
int table_EntryAtPoint(double x, double y, int32_t table);
int table_MoveEntry(int32_t table, int from, int to);
int table_SetName(int32_t table, const char *name);
int table_TablesOnOff(int on);
int table_Revise(double x, double y, int32_t table);
// The table's settings head, 472 bytes in the order of the project file.
int table_CopyHead(unsigned char *buffer, int32_t table);
int table_Delete(int32_t table);
int table_EntryCommand(int type, double x, double y, double x2, double y2, int32_t table,
                       int32_t set, int element, int on, int style);
int table_TableCommand(int type, double x, double y, unsigned char *buffer, int32_t table, int on);

// The entry of the set's segment at `element`: its three numbers and whether the set repeats
// the curve element; 0, or -1 when the element names no segment.
int table_SegmentEntry(int32_t set, int element, int32_t *first, int32_t *second, int32_t *third,
                       int *repeat);
