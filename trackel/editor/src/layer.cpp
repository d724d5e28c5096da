// The Main page: validation and the Pcodes and layers to and from the Trackel model.

#include <cstring>
#include <string>
#include <vector>

#include "pages.h"

namespace trackel3d {

namespace {

bool HasStation(const Tk3dLayerRow& row) { return !IsUnset(row.station); }

// The end (one past the last row) of the entry that starts at `first`.
std::size_t EntryEnd(const std::vector<Tk3dLayerRow>& rows, std::size_t first) {
  std::size_t end = first + 1;
  while (end < rows.size() && !HasStation(rows[end])) ++end;
  return end;
}

// Moves entries below the station of the entry before them in front of it;
// answers whether any moved.
bool OrderEntries(std::vector<Tk3dLayerRow>& rows) {
  bool moved = false;
  for (bool again = true; again;) {
    again = false;
    std::size_t previous = rows.size();
    for (std::size_t at = 0; at < rows.size();) {
      if (!HasStation(rows[at])) {
        ++at;
        continue;
      }
      const std::size_t end = EntryEnd(rows, at);
      if (previous < rows.size() && rows[at].station < rows[previous].station) {
        // The entry [at, end) goes in front of the entry starting at `previous`.
        std::vector<Tk3dLayerRow> entry(rows.begin() + static_cast<std::ptrdiff_t>(at),
                                        rows.begin() + static_cast<std::ptrdiff_t>(end));
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(at), rows.begin() + static_cast<std::ptrdiff_t>(end));
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(previous), entry.begin(), entry.end());
        moved = again = true;
        break;
      }
      previous = at;
      at = end;
    }
  }
  return moved;
}

// Orders the layers of each entry by thickness; a layer that becomes first
// takes over the entry's station and Pcode. Answers whether any moved.
bool OrderLayers(std::vector<Tk3dLayerRow>& rows) {
  bool moved = false;
  for (std::size_t first = 0; first < rows.size();) {
    if (!HasStation(rows[first])) {
      ++first;
      continue;
    }
    std::size_t end = first + 1;
    while (end < rows.size() && !HasStation(rows[end]) && !IsUnset(rows[end].thickness)) ++end;
    for (std::size_t i = first + 1; i < end;) {
      if (rows[i].thickness < rows[i - 1].thickness) {
        std::swap(rows[i], rows[i - 1]);
        if (i - 1 == first) {
          Tk3dLayerRow& now = rows[first];
          Tk3dLayerRow& former = rows[first + 1];
          now.station = former.station;
          std::memcpy(now.pcode, former.pcode, sizeof now.pcode);
          former.station = kUnset;
          former.pcode[0] = '\0';
        }
        moved = true;
        i = first + 1;
      } else {
        ++i;
      }
    }
    first = end;
  }
  return moved;
}

}  // namespace

int tk3d_LayerValidate(Tk3dLocals& locals, int allowWarnings) {
  Tk3dView& view = locals.views[kViewMain];
  bool recorded = true;
  bool failed = false;
  auto add = [&](int row, int severity, int code) {
    recorded = tk3d_AddMessage(locals.messages, kViewMain, row, severity, code) && recorded;
    if (severity == 1 || !allowWarnings) failed = true;
  };
  auto stepFailed = [&] { return failed || !recorded; };
  std::vector<Tk3dLayerRow> rows = DataRecords<Tk3dLayerRow>(view.rows);
  auto writeBack = [&] { WriteRecords(view.rows, rows); };
  const int count = static_cast<int>(rows.size());
  for (int i = 0; i < count; ++i)
    if (!tk3d_Trimmed(rows[i].pcode).empty() && !HasStation(rows[i])) add(i, 1, 104);
  if (stepFailed()) return 0;
  for (int i = 0; i < count; ++i)
    if ((i == 0 || HasStation(rows[i])) && tk3d_Trimmed(rows[i].pcode).empty()) add(i, 1, 100);
  if (stepFailed()) return 0;
  for (int i = 0; i < count; ++i)
    if (tk3d_Trimmed(rows[i].layerId).empty()) add(i, 1, 101);
  if (stepFailed()) return 0;
  for (int i = 0; i < count; ++i)
    if (rows[i].thickness <= 0.00001) add(i, 1, 102);
  if (stepFailed()) return 0;
  for (int i = 0; i < count; ++i)
    if (HasStation(rows[i]) && (rows[i].station < locals.halLowStation || rows[i].station > locals.halHighStation))
      add(i, 1, 103);
  if (stepFailed()) return 0;
  if (OrderEntries(rows)) {
    writeBack();
    add(0, 0, 150);
    if (stepFailed()) return 0;
  }
  if (OrderLayers(rows)) {
    writeBack();
    add(0, 0, 151);
    if (stepFailed()) return 0;
  }
  for (int i = 0; i < count; ++i) {
    if (std::strlen(rows[i].layerId) > 16) {
      rows[i].layerId[16] = '\0';
      add(i, 0, 152);
    }
    if (std::strlen(rows[i].information) > 16) {
      rows[i].information[16] = '\0';
      add(i, 0, 153);
    }
  }
  if (stepFailed()) return 0;
  for (int i = 0; i < count; ++i) {
    const std::string pcode = tk3d_Trimmed(rows[i].pcode);
    if (pcode.size() < 2) continue;
    std::string left, right;
    tk3d_TemplatesAtStation(locals, rows[i].station, left, right);
    if (left.empty() || right.empty() || !tk3d_TemplateHasPcode(locals, left, pcode) ||
        !tk3d_TemplateHasPcode(locals, right, pcode))
      add(i, 1, 105);
  }
  return stepFailed() ? 0 : 1;
}

int tk3d_LayerFromModel(Tk3dLocals* locals, const TklModel* model) {
  if (!locals) return kPageNoState;
  Tk3dView& view = locals->views[kViewMain];
  view.rows.Clear();
  char name[TKL_TEXT_SIZE] = {};
  double interval = 0.0;
  int32_t count = 0;
  if (!model || !Tkl_GetMainHdr(model, name, &interval, &count)) return kPageAccessorFailed;
  // The name and the texts as the file held them, blanks included, so that an
  // unedited save gives them back; validation compares them trimmed.
  locals->trackelName = std::string(name).substr(0, kReadNameChars);
  locals->stationInterval = interval;
  // A set that holds an interval (label 82) writes it again.
  locals->useStationInterval = interval != 0.0 ? 1 : 0;
  for (int32_t p = 0; p < count; ++p) {
    char pcode[TKL_TEXT_SIZE] = {};
    double station = kUnset;
    int32_t layers = 0;
    if (!Tkl_GetLayer(model, p, pcode, &station, &layers)) return kPageAccessorFailed;
    if (layers == 0) {
      // A Pcode without layers keeps a row of its own: its station and Pcode alone.
      Tk3dLayerRow row;
      row.station = station;
      tk3d_CopyText(row.pcode, pcode);
      view.rows.Append(1, sizeof row, &row);
      continue;
    }
    for (int32_t l = 0; l < layers; ++l) {
      char id[TKL_TEXT_SIZE] = {};
      char information[TKL_TEXT_SIZE] = {};
      Tk3dLayerRow row;
      if (!Tkl_GetSubgrade(model, p, l, id, information, &row.thickness)) return kPageAccessorFailed;
      tk3d_CopyText(row.layerId, id);
      tk3d_CopyText(row.information, information);
      if (l == 0) {
        row.station = station;
        tk3d_CopyText(row.pcode, pcode);
      }
      view.rows.Append(1, sizeof row, &row);
    }
  }
  tk3d_EndRead<Tk3dLayerRow>(view);
  return kPageOk;
}

int tk3d_LayerToModel(Tk3dLocals* locals, TklModel* model) {
  if (!locals || !model) return kPageNoState;
  if (!locals->trackelName.empty() && !Tkl_InsertName(model, -1, locals->trackelName.c_str())) return kPageInsertRefused;
  if (locals->useStationInterval && !Tkl_InsertStaInt(model, -1, locals->stationInterval)) return kPageInsertRefused;
  const Tk3dView& view = locals->views[kViewMain];
  for (const RowList::Node* node = view.rows.Head(); node && node->next; node = node->next.get()) {
    Tk3dLayerRow row;
    if (!ReadRecord(node, row)) continue;
    const bool inserted = HasStation(row)
                              ? Tkl_InsertPcode(model, -1, row.station, row.pcode, row.layerId, row.information,
                                                row.thickness)
                              : Tkl_InsertLayer(model, -1, -1, row.layerId, row.information, row.thickness);
    if (!inserted) return kPageInsertRefused;
    // A station row without any layer value is a Pcode without layers, as it was read.
    if (HasStation(row) && !row.layerId[0] && !row.information[0] && IsUnset(row.thickness))
      model->pcodes[model->pcodeCount - 1].layerCount = 0;
  }
  return kPageOk;
}

}  // namespace trackel3d
