// Label-table exports: settings blocks, tables and their entries. They save the table's
// before-image before a change, report nothing, and refuse every table edit while the
// label-table freeze switch is set.
#include <algorithm>
#include <cstring>

#include "core/runtime/shell.h"
#include "core/file/dn_db.h"
#include "core/records/layer.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/table.h"
#include "core/records/table_ops.h"
#include "core/runtime/undo.h"
#include "corvex.h"
#include "core/records/views.h"

using namespace corvex;

namespace {

// A null pointer means the caller does not want that value, so getters can pass on optional out
// pointers without testing them first.
template <class T> void Put(T *out, T value) {
  if (out)
    *out = value;
}

// Tests run from cheap to dependent: the index must lie in 1 to rec_HighWater() before its body or
// flags are looked up. Index 0, a slot without a body and a record flagged as deleted all count as
// not live.
bool Live(int32_t r) {
  return r > 0 && r <= rec_HighWater() && rec_GetBody(r) && !(rec_GetFlags(r) & flag::kDeleted);
}
bool IsTable(int32_t r) { return Live(r) && rec_GetBody(r)->Type() == TABLE; }
// The downcast is valid only because IsTable has checked the record's type first. Callers that
// have not called IsTable themselves must expect null.
TableBody *TableOf(int32_t r) { return IsTable(r) ? static_cast<TableBody *>(rec_GetBody(r)) : nullptr; }
bool Frozen() { return table_GetFreeze() != 0; }
bool Locked(int32_t r) { return rec_OnLockedLayer(r) != 0; }
// The API hands out DnLabelTableSettings as an opaque handle. Behind it is a TableBody, the type
// DN_LabelTableInit gets back, so both overloads merely reinterpret the pointer, and a null handle
// stays null.
TableBody *Settings(DnLabelTableSettings *s) { return reinterpret_cast<TableBody *>(s); }
const TableBody *Settings(const DnLabelTableSettings *s) {
  return reinterpret_cast<const TableBody *>(s);
}

void CopyOut(char *out, const char *text, std::size_t size) {
  if (!out)
    return;
  // One byte is held back for the terminator: with size 16, a text of 20 characters gives n = 15
  // and the zero goes to out[15]. The size must be at least 1, since size - 1 is unsigned and
  // would wrap.
  const std::size_t n = strnlen(text, size - 1);
  std::memcpy(out, text, n);
  out[n] = '\0';
}
void CopyIn(char *field, std::size_t size, const char *text) {
  // Clearing the whole field first supplies the terminator and leaves no remains of a longer
  // earlier text. It also makes a null text store an empty field, so null does not mean "keep the
  // old value".
  std::memset(field, 0, size);
  if (text)
    std::memcpy(field, text, strnlen(text, size - 1));
}

// An entry edit on a table: refused while frozen, for an invalid set or a table on a locked
// layer; the before-image saved; the edit's own refusal still gives 0.
template <class Edit> int EntryEdit(int32_t table, int32_t set, Edit &&edit) {
  return Export([&] {
    // The checks stand before the undo save, so a refused call leaves no before-image behind. Set
    // must be a live record, but its type is not tested here.
    if (Frozen() || !Live(set) || !IsTable(table) || Locked(table))
      return kRefused;
    // The image has to be taken before edit() runs, or undo would bring back the changed table.
    undo_SaveBefore(table);
    edit();
    return 0;
  });
}

} // namespace

CORVEX_API int DN_LabelTableInit(DnLabelTableSettings **settings) {
  return Export([&] {
    if (!settings)
      return kRefused;
    TableBody *t = table_LabelTableInit();
    *settings = reinterpret_cast<DnLabelTableSettings *>(t);
    // A failed allocation of the block is told apart from a null argument: the caller's pointer
    // becomes null and the result is -1.
    return t ? 0 : -1;
  });
}

CORVEX_API int DN_LabelTableEnd(DnLabelTableSettings *settings) {
  return Export([&] {
    // This ends a block from DN_LabelTableInit, after which the caller's handle must not be used
    // again.
    table_LabelTableEnd(Settings(settings));
    return 0;
  });
}

// Changes either a loose settings block or an existing table. A nonzero table number wins and the
// settings pointer is then ignored; with table 0 the block is the target, and a null block is
// refused.
CORVEX_API int DN_SetLabelTableSettings(
    double x, double y, double angle, double titleSize, double entrySize, int32_t table,
    int32_t firstLine, int32_t firstCurve, int32_t titleStyle, int32_t optionA, int32_t option3,
    int32_t kind, int32_t planStyle, int32_t entryStyle, int32_t optionB, int32_t option1,
    int32_t optionC, int32_t option2, int32_t optionWord, int32_t freeze,
    DnLabelTableSettings *settings, const int32_t *columns, const char *title1,
    const char *title2, const char *title3, const char *linePrefix, const char *curvePrefix) {
  return Export([&] {
    dn_db_MarkDirty();
    TableBody *target = Settings(settings);
    if (table != 0) {
      if (!IsTable(table) || Locked(table))
        return kRefused;
      // Only a table record gets a before-image; a loose settings block is the caller's own memory
      // and no record.
      undo_SaveBefore(table);
      target = TableOf(table);
    }
    if (!target)
      return kRefused;
    LabelTableValues v;
    // The current values are read first so that whatever the arguments below do not replace, such
    // as the columns when that pointer is null, is written back unchanged.
    table_ReadSettings(target, &v);
    v.x = x;
    v.y = y;
    // The block keeps the angle as an azimuth while callers give a direction.
    // DN_GetLabelTableSettings converts the other way, so both must change together.
    v.angle = DirectionToAzimuth(angle);
    v.titleSize = titleSize;
    v.entrySize = entrySize;
    v.firstLine = firstLine;
    v.firstCurve = firstCurve;
    v.titleStyle = titleStyle;
    v.optionA = optionA;
    v.option3 = option3;
    v.kind = kind;
    v.planStyle = planStyle;
    v.entryStyle = entryStyle;
    v.optionB = optionB;
    v.option1 = option1;
    v.optionC = optionC;
    v.option2 = option2;
    v.optionWord = optionWord;
    v.freeze = freeze;
    if (columns) {
      // Clearing all ten places first means that nothing of an older, longer list survives after
      // the end mark.
      std::fill(v.columns, v.columns + 10, 0);
      for (int k = 0; k < 10; ++k) {
        v.columns[k] = columns[k];
        // The value 128 ends the list and is itself stored. Given 3, 5, 128, the loop stores those
        // three, leaves places 3 to 9 at zero and reads no further, so a caller's array may be
        // shorter than ten if it holds the mark.
        if (columns[k] == 128)
          break;
      }
    }
    // The five texts are replaced on every call; a null pointer empties its text, and one that is
    // too long is cut to the field size less one.
    CopyIn(v.title1, sizeof v.title1, title1);
    CopyIn(v.title2, sizeof v.title2, title2);
    CopyIn(v.title3, sizeof v.title3, title3);
    CopyIn(v.linePrefix, sizeof v.linePrefix, linePrefix);
    CopyIn(v.curvePrefix, sizeof v.curvePrefix, curvePrefix);
    table_StoreSettings(v, target, table); // a refused kind or plan style still gives 0
    return 0;
  });
}

// Reads from the table if its number is nonzero, otherwise from the settings block, the same
// choice as in DN_SetLabelTableSettings. Reading needs no lock check and no before-image.
CORVEX_API int DN_GetLabelTableSettings(
    const DnLabelTableSettings *settings, int32_t table, double *x, double *y, double *angle,
    double *titleSize, double *entrySize, int32_t *firstLine, int32_t *firstCurve,
    int32_t *titleStyle, int32_t *optionA, int32_t *option3, int32_t *kind, int32_t *planStyle,
    int32_t *entryStyle, int32_t *optionB, int32_t *option1, int32_t *optionC,
    int32_t *option2, int32_t *optionWord, int32_t *freeze, int32_t *columns, char *title1,
    char *title2, char *title3, char *linePrefix, char *curvePrefix) {
  return Export([&] {
    const TableBody *source = Settings(settings);
    if (table != 0) {
      if (!IsTable(table))
        return kRefused;
      source = TableOf(table);
    }
    if (!source)
      return kRefused;
    LabelTableValues v;
    table_ReadSettings(source, &v);
    Put(x, v.x);
    Put(y, v.y);
    Put(angle, AzimuthToDirection(v.angle));
    Put(titleSize, v.titleSize);
    Put(entrySize, v.entrySize);
    Put(firstLine, v.firstLine);
    Put(firstCurve, v.firstCurve);
    Put(titleStyle, v.titleStyle);
    Put(optionA, v.optionA);
    Put(option3, v.option3);
    Put(kind, v.kind);
    Put(planStyle, v.planStyle);
    Put(entryStyle, v.entryStyle);
    Put(optionB, v.optionB);
    Put(option1, v.option1);
    Put(optionC, v.optionC);
    Put(option2, v.option2);
    Put(optionWord, v.optionWord);
    Put(freeze, v.freeze);
    // Ten values are written whatever the position of the 128 mark, so the caller's array needs
    // ten places here even if a shorter one was enough for setting.
    if (columns)
      std::copy(v.columns, v.columns + 10, columns);
    // The sizes are part of the contract with the caller: 16 bytes for a title buffer and 8 for a
    // prefix buffer, terminator included. A null buffer is skipped.
    CopyOut(title1, v.title1, 16);
    CopyOut(title2, v.title2, 16);
    CopyOut(title3, v.title3, 16);
    CopyOut(linePrefix, v.linePrefix, 8);
    CopyOut(curvePrefix, v.curvePrefix, 8);
    return 0;
  });
}

CORVEX_API int DN_LabelTableLabel(double x, double y, const DnLabelTableSettings *settings,
                                  int32_t layer, int32_t set, int32_t element, int32_t table,
                                  int32_t view, int32_t *outTable) {
  return Export([&] {
    // The order matters for a null outTable: it has to be refused before the assignment below
    // writes through it.
    if (Frozen() || layer_CheckLocked(layer) || !outTable)
      return kRefused;
    view_SetCurrent(view);
    *outTable = table;
    // outTable goes in holding the caller's table number and may come back changed, so callers
    // should use the value found there afterwards. The result of the call is handed on as it is.
    return table_LabelTableLabel(x, y, Settings(settings), outTable, set, element, layer);
  });
}

CORVEX_API int DN_LabelTableFreeze(int32_t on) {
  // The switch is saved with the project, so changing it is a change of the project.
  return Shell(kNeedsProject | kMarkDirty, 0, [&] {
    table_SetFreeze(on);
    return 0;
  });
}

CORVEX_API int DN_LabelTableEntry(double x, double y, double x2, double y2, int32_t table,
                                  int32_t set, int32_t element, int32_t on, int32_t style,
                                  int32_t type) {
  return Export([&] {
    // The same conditions as in EntryEdit, written out because this export returns the command's
    // own result, where EntryEdit would turn it into 0.
    if (Frozen() || !Live(set) || !IsTable(table) || Locked(table))
      return kRefused;
    undo_SaveBefore(table);
    return table_EntryCommand(type, x, y, x2, y2, table, set, element, on, style);
  });
}

CORVEX_API int DN_LabelTableTbl(double x, double y, unsigned char *buffer, int32_t table,
                                int32_t on, int32_t type) {
  return Export([&] {
    if (Frozen() || !IsTable(table))
      return kRefused;
    undo_SaveBefore(table);
    // Type selects the command, and its result goes straight to the caller. The before-image is
    // saved ahead of the call whichever type is given.
    return table_TableCommand(type, x, y, buffer, table, on);
  });
}

CORVEX_API int DN_LabelTableName(int32_t table, const char *name) {
  return Export([&] {
    if (!IsTable(table))
      return kRefused;
    return table_SetName(table, name);
  });
}

CORVEX_API int DN_LabelTableGetName(int32_t table, char *name) {
  return Export([&] {
    if (!name)
      return kRefused;
    // The first four bytes are cleared before the table is checked, so the caller finds an empty
    // string even after a refusal. The buffer must therefore hold at least four bytes.
    std::memset(name, 0, 4);
    // Table 0 is accepted as "no table" and gives an empty name with success, while any other
    // number that is not a table is refused.
    if (table == 0)
      return 0;
    if (!IsTable(table))
      return kRefused;
    const std::string &n = TableOf(table)->name;
    std::memcpy(name, n.c_str(), n.size() + 1);
    return 0;
  });
}

CORVEX_API int DN_GetTableEntryNumber(double x, double y, int32_t table, int32_t *entry) {
  return Export([&] {
    // The -1 is set before the check, so a refused call does not leave an old entry number in the
    // caller's variable.
    Put(entry, -1);
    if (!IsTable(table))
      return kRefused;
    Put(entry, static_cast<int32_t>(table_EntryAtPoint(x, y, table)));
    return 0;
  });
}

CORVEX_API int DN_TableGetNumEntries(int32_t table, int32_t *count) {
  return Export([&] {
    // As with the entry lookup, -1 marks a refusal, which keeps it apart from an empty table's
    // count of 0.
    Put(count, -1);
    if (!IsTable(table))
      return kRefused;
    Put(count, static_cast<int32_t>(TableOf(table)->h.count));
    return 0;
  });
}

CORVEX_API int DN_TableDeleteEntry(int32_t table, int32_t entry) {
  return Export([&] {
    if (Frozen() || !IsTable(table) || Locked(table))
      return kRefused;
    undo_SaveBefore(table);
    table_DeleteEntry(table, entry);
    return 0;
  });
}

CORVEX_API int DN_TableAddEntry(double x, double y, int32_t table, int32_t set,
                                int32_t element) {
  // The lambda does the edit only; freeze, lock, validity and the before-image are left to
  // EntryEdit.
  return EntryEdit(table, set, [&] { table_AddEntryAt(x, y, table, set, element); });
}

CORVEX_API int DN_TableMoveEntry(int32_t table, int32_t from, int32_t to) {
  return Export([&] {
    if (Frozen() || !IsTable(table) || Locked(table))
      return kRefused;
    undo_SaveBefore(table);
    table_MoveEntry(table, from, to);
    return 0;
  });
}

CORVEX_API int DN_TableFlipLabel(int32_t table, int32_t set, int32_t element) {
  return EntryEdit(table, set, [&] { table_FlipEntry(table, set, element); });
}

CORVEX_API int DN_TableMakeText(int32_t table, int32_t set, int32_t element) {
  return EntryEdit(table, set, [&] { table_EntryMakeText(table, set, element); });
}

CORVEX_API int DN_TableSegOnOff(int32_t table, int32_t set, int32_t element, int32_t on) {
  return EntryEdit(table, set, [&] { table_EntrySegOnOff(table, set, element, on); });
}

CORVEX_API int DN_TableTurnRef(int32_t table, int32_t set, int32_t element) {
  return EntryEdit(table, set, [&] { table_EntryTurnRef(table, set, element); });
}

CORVEX_API int DN_TableLabelSeg(double x, double y, int32_t table, int32_t set,
                                int32_t element, int32_t style) {
  return EntryEdit(table, set, [&] {
    char name[17];
    // Only a zero result means that name was filled in. With an unknown style the labelling is
    // skipped, yet the call still returns 0, as EntryEdit does not look at the edit's outcome.
    if (table_GetSegStyleName(name, style, 1) == 0)
      table_LabelEntrySeg(x, y, table, set, element, name);
  });
}

CORVEX_API int DN_TablesOnOff(int32_t on) {
  return Export([&] {
    if (Frozen())
      return kRefused;
    table_TablesOnOff(on);
    return 0;
  });
}

CORVEX_API int DN_TableRevise(double x, double y, int32_t table) {
  return Export([&] {
    if (Frozen() || !IsTable(table) || Locked(table))
      return kRefused;
    undo_SaveBefore(table);
    table_Revise(x, y, table);
    return 0;
  });
}

CORVEX_API int DN_TableDelete(int32_t table) {
  return Export([&] {
    if (Frozen() || !IsTable(table) || Locked(table))
      return kRefused;
    // Deletion too is preceded by a before-image, so the table as it stood is on record for undo.
    undo_SaveBefore(table);
    table_Delete(table);
    return 0;
  });
}

CORVEX_API int DN_TableCopy(int32_t table, unsigned char *buffer) {
  return Export([&] {
    // A table on a locked layer may be copied, since the table itself is not changed and no
    // before-image is needed. The freeze switch still refuses the call.
    if (Frozen() || !IsTable(table) || !buffer)
      return kRefused;
    table_CopyHead(buffer, table);
    return 0;
  });
}

// An empty table: it is kept, as the table readers expect one.
CORVEX_API int DN_TableCreate(const DnLabelTableSettings *settings, int32_t layer, int32_t view,
                              int32_t *outTable) {
  return Export([&] {
    view_SetCurrent(view);
    // Put tolerates a null outTable, which is refused just below; otherwise the caller sees 0
    // after any refusal.
    Put(outTable, 0);
    if (Frozen() || layer_CheckLocked(layer) || !outTable)
      return kRefused;
    // Creation is a label call with set 0 and element 0, and with outTable already 0, so no
    // existing table is named.
    return table_LabelTableLabel(0, 0, Settings(settings), outTable, 0, 0, layer);
  });
}
