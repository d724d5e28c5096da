/*
 * Folds the set-ups edited and reduced in the wizard back into the raw element sequence and writes
 * the chosen outputs from the result. FinishStations collects the pages' data, MergeStations walks
 * the raw elements once with a forward cursor and replaces or appends coordinate labels, and
 * WriteConvertOutputs renders the files and returns a summary text. The XYZ and fieldbook outputs
 * are made from the merged list itself, the others from the points drawn out of it. Set-ups must
 * come in file order, because the cursor does not go back.
 */
#include <obrin/convert_finish.h>

#include <obrin/convert_pages.h>
#include <obrin/convert_stations.h>
#include <obrin/fieldbook.h>

#include <qbparsers/pts_parser.h>
#include <qbparsers/raw_parser.h>
#include <qbparsers/xyz_parser.h>
#include <qbsettings/settings.h>

#include <platform/messages.h>

#include <cstring>
#include <string_view>

namespace {

CXyzElement ToXyz(const CRawElement &raw) {
  CXyzElement element;
  element.kind = raw.kind;
  element.label = raw.label;
  // The copy below takes the whole field, so a change to one of the two sizes has to stop the
  // build.
  static_assert(sizeof element.text == sizeof raw.text);
  std::memcpy(element.text, raw.text, sizeof element.text);
  // A text that fills its field would have no terminator, so the last character gives way to one.
  element.text[sizeof element.text - 1] = '\0';
  return element;
}

void AddLabel(CQBXyzParser &list, int label, std::string_view text) {
  CXyzElement element;
  element.kind = QB_KIND_LABEL;
  element.label = label;
  QBCopyText(element.text, text);
  list.AddElement(element);
}

class Merger {
 public:
  // The first run starts at the first element: the whole sequence from there.
  Merger(CQBRawParser &raw, CQBXyzParser &out) : m_out(out) {
    int count = 0;
    // With no activity the size stays 0: IndexOf then gives -1 for each run and CopyRest adds
    // nothing.
    m_begin = raw.FindFirstActivity(&count);
    m_size = m_begin ? static_cast<size_t>(raw.NumElements()) : 0;
  }

  // The index of a run's first element in the sequence; none when it is not from it.
  long IndexOf(const RawActivity &activity) const {
    if (!activity.firstElement || m_size == 0) return -1;
    // Only a pointer inside the sequence can be subtracted from its start.
    if (activity.firstElement < m_begin || activity.firstElement >= m_begin + m_size) return -1;
    return activity.firstElement - m_begin;
  }
  // Copies up to the run; false when the run is not ahead of the cursor.
  bool CopyUpTo(const RawActivity &activity) {
    const long at = IndexOf(activity);
    // With the cursor at 12, a run at 10 or one without a place (-1) is refused; a run at 12 is
    // accepted with nothing to copy.
    if (at < static_cast<long>(m_cursor)) return false;
    while (m_cursor < static_cast<size_t>(at)) m_out.AddElement(ToXyz(m_begin[m_cursor++]));
    return true;
  }
  // Adds the run, leaving out 37-39 when asked.
  void AddRun(const RawActivity &activity, bool withoutCoords) {
    // The run is read from the cursor, so CopyUpTo must have returned true first. Cursor 12, count
    // 5 and size 15 end at 15; a negative count adds nothing.
    const size_t end = std::min(m_size, m_cursor + static_cast<size_t>(std::max(activity.elementCount, 0)));
    for (; m_cursor < end; ++m_cursor) {
      const CRawElement &e = m_begin[m_cursor];
      const bool coord = (e.kind & QB_KIND_LABEL) && e.label >= 37 && e.label <= 39;
      if (withoutCoords && coord) continue;
      m_out.AddElement(ToXyz(e));
    }
  }
  // Adds up to three labels in a row, 37 giving 37 to 39 and 337 giving 337 to 339. HasLabel comes
  // first because at() throws for a missing key.
  void AddLabels(const RawActivity &activity, int first) {
    for (int label = first; label < first + 3; ++label) {
      if (activity.HasLabel(label)) AddLabel(m_out, label, activity.labels.at(label));
    }
  }
  void CopyRest() {
    while (m_cursor < m_size) m_out.AddElement(ToXyz(m_begin[m_cursor++]));
  }

 private:
  const CRawElement *m_begin = nullptr;
  size_t m_size = 0;
  CQBXyzParser &m_out;
  size_t m_cursor = 0;
};

// The points as a list of their own, one activity each, for the drawing outputs: the DXF and
// the project then hold the points of the points file, with the same numbers, codes and
// coordinates.
void AddDrawingPoints(const std::vector<CPtsElement> &points, CQBXyzParser &list) {
  for (const CPtsElement &p : points) {
    // Label 61 opens each point, as PointsFromXyz also begins a new point there. Northing and
    // easting need no test, since that function passes on only points that have both.
    AddLabel(list, 61, "3");
    AddLabel(list, 5, p.pointNumber);
    if (p.descriptor[0]) AddLabel(list, 4, p.descriptor);
    AddLabel(list, 37, p.northing);
    AddLabel(list, 38, p.easting);
    if (p.elevation[0]) AddLabel(list, 39, p.elevation);
  }
}

}  // namespace

void MergeStations(CQBRawParser &raw, const std::vector<RawStation> &stations, int calcMode,
                   CQBXyzParser &merged) {
  Merger merger(raw, merged);
  for (const RawStation &s : stations) {
    if (merger.CopyUpTo(s.station)) {
      // The file's own 37-39 are left out and the set-up's current ones follow the run, so no
      // coordinate appears twice.
      merger.AddRun(s.station, true);
      merger.AddLabels(s.station, 37);
    }
    // A backsight given by bearing keeps its elements from the file unchanged.
    const bool byPoint = s.backsightKind == 1;
    if (!s.backsight.IsEmpty() && merger.CopyUpTo(s.backsight)) {
      merger.AddRun(s.backsight, byPoint);
      if (byPoint) merger.AddLabels(s.backsight, 37);
    }
    for (const RawActivity &o : s.observations) {
      if (!merger.CopyUpTo(o)) continue;
      merger.AddRun(o, false);
      // In mode 0 the computed labels are added wherever they exist; in other modes only to an
      // observation that lacks 37 or 38.
      if (calcMode == 0 || !o.HasLabel(37) || !o.HasLabel(38)) merger.AddLabels(o, 337);
    }
  }
  // With no set-ups at all this copies the whole sequence unchanged.
  merger.CopyRest();
}

std::string WriteConvertOutputs(CQBXyzParser &xyz, const CRawConvertFiles &files, int calcMode) {
  const QBSettingsValues settings = CQBSettings::m_settings ? CQBSettings::m_settings->Values() : QBSettingsValues();
  const std::vector<CPtsElement> points = PointsFromXyz(xyz, calcMode);
  CQBXyzParser drawing;
  AddDrawingPoints(points, drawing);
  std::string summary;
  for (int type : {kOutputXyz, kOutputPts, kOutputFbk, kOutputDxf, kOutputPro}) {
    if (!files.IsOutput(type)) continue;
    const std::string &name = files.GetFileName(type);
    int ok = 0;
    switch (type) {
      case kOutputXyz: ok = xyz.RenderFile(name.c_str()); break;
      case kOutputPts: {
        CQBPtsParser pts;
        for (const CPtsElement &point : points) pts.AddElement(point);
        pts.SetFormat(settings.ptsOutFormat.c_str(), settings.undefinedElevation);
        ok = pts.RenderFile(name.c_str());
        break;
      }
      case kOutputFbk: {
        int error = 0;
        // The writer replaces a file only by a complete fieldbook: a failure leaves nothing
        // of this run to remove, and an earlier file stays.
        ok = fbk_WriteFieldbook(name.c_str(), xyz, &error);
        break;
      }
      case kOutputDxf:
        ok = drawing.RenderDxf(name.c_str(), settings.textHeight, settings.textVerticalSpacing, settings.binaryDxf,
                               settings.pointBlocks, settings.centerElevation, settings.layerName.c_str());
        break;
      case kOutputPro: {
        int count = 0;
        ok = drawing.RenderPro(name.c_str(), settings.layerName.c_str(), &count);
        break;
      }
      default: break;
    }
    // A failed output is reported in its own line and the remaining ones are still written.
    summary += name + (ok ? ": conversion succeeded.\n" : ": conversion failed.\n");
  }
  return summary;
}

void FinishStations(CRawConvertStations &page) {
  if (!page.RawParser() || !page.FilesPage()) return;
  // Without a settings page the merge and the outputs work in mode 0.
  const int mode = page.SettingsPage() ? page.SettingsPage()->GetCalcMode() : 0;
  CQBXyzParser merged;
  MergeStations(*page.RawParser(), page.stations, mode, merged);
  const std::string summary = WriteConvertOutputs(merged, *page.FilesPage(), mode);
  platform::ShowMessage(summary, platform::MessageButtons::Ok, platform::MessageIcon::Information);
}
