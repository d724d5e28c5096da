#include <cattrin/lbl_template.h>

#include <cattrin/lbl_doc.h>
#include <cattrin/lbl_view.h>
#include <cattrin/strings.h>

namespace cattrin {

QBResourceSet Resources() {
  QBResourceSet set;
  set.menu = {
      {0,
       "&File",
       {{57600, "&New\tCtrl+N"},
        {57601, "&Open...\tCtrl+O"},
        {57602, "&Close"},
        {57603, "&Save\tCtrl+S"},
        {57604, "Save &As..."},
        {},
        {QB_ID_FILE_PRINT, "&Print...\tCtrl+P"},
        {QB_ID_FILE_PRINT_PREVIEW, "Print Pre&view"},
        {},
        {10016, "Open &Instrument..."},
        {10015, "Close Instr&ument"},
        {},
        {57665, "E&xit"}}},
      {0,
       "&Edit",
       {{QB_ID_EDIT_UNDO, "&Undo\tCtrl+Z"},
        {QB_ID_EDIT_REDO, "&Redo\tCtrl+Y"},
        {},
        {QB_ID_EDIT_CUT, "Cu&t\tCtrl+X"},
        {QB_ID_EDIT_COPY, "&Copy\tCtrl+C"},
        {QB_ID_EDIT_PASTE, "&Paste\tCtrl+V"},
        {QB_ID_EDIT_CLEAR, "Cl&ear"},
        {QB_ID_EDIT_SELECT_ALL, "Select &All"},
        {QB_ID_INVERT_SELECTION, "In&vert Selection"},
        {},
        {QB_ID_INSERT_ROW, "&Insert Row"},
        {QB_ID_DELETE_ROW, "&Delete Row"},
        {},
        {QB_ID_INSERT_LABEL, "Insert Label &Numbers..."}}},
      {0,
       "&Search",
       {{QB_ID_EDIT_FIND, "&Find...\tCtrl+F"},
        {QB_ID_EDIT_REPLACE, "&Replace..."},
        {QB_ID_GOTO_LINE, "&Go To Line..."}}},
      {0,
       "F&ormat",
       {{ID_SHOW_LABEL_TEXT, "Show Label &Text"},
        {QB_ID_FONT, "&Font..."},
        {QB_ID_FIT_WINDOW, "Fit &Window to Data"}}},
      {0, "&View", {{10017, "File &System"}}},
      {0, "&Window", {{57650, "&Cascade"}, {57651, "&Tile"}, {57649, "&Arrange Icons"}}},
      {0, "&Help", {{57664, "&About OV Fenwray..."}}},
  };
  set.toolbar = QBDocumentToolbar();
  set.accelerators = QBDocumentAccelerators();
  return set;
}

std::unique_ptr<CQBDocTemplate> MakeTemplate() {
  return std::make_unique<CQBDocTemplate>(
      kResourceId, kDocString, Resources(), [] { return std::make_unique<CLBLDoc>(); },
      [](CQBDocument *doc) { return std::make_unique<CLBLView>(doc); });
}

void RegisterTemplate() { CQBTemplateList::Instance().AddDocTemplate(MakeTemplate()); }

} // namespace cattrin
