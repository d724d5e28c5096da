#include <harlowe/qbr_template.h>

#include <harlowe/qbr_view.h>

namespace harlowe {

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
        {QB_ID_FILE_PRINT_SETUP, "P&rint Setup..."},
        {},
        {QB_ID_FILE_MRU_FIRST, "Recent File"},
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
        {},
        {ID_INSERT_DATE, "Insert Date"},
        {ID_INSERT_SEPARATOR, "Insert Separator"},
        {ID_QBR_INS_LABEL, "Insert Label Reference...\tCtrl+L"},
        {},
        {QB_ID_INSERT_ROW, "&Insert Blank Row"},
        {QB_ID_DELETE_ROW, "&Delete Row(s)"}}},
      {0,
       "F&ormat",
       {{ID_VIEW_LABELS, "Show Label &Numbers"}, {ID_VIEW_LABEL_TEXT, "Show Label &Text"}, {QB_ID_FONT, "&Font..."}}},
      {0, "&Convert", {{ID_CREATE_UDS, "&To UDS..."}}},
      {0, "&View", {{10017, "File &System"}}},
      {0, "&Window", {{57650, "&Cascade"}, {57651, "&Tile"}, {57649, "&Arrange Icons"}}},
      {0, "&Help", {{QB_ID_HELP_TOPICS, "&Help Topics"}, {}, {57664, "&About OV Fenwray..."}}},
  };
  set.toolbar = {{10017, "View File System"}, {0, ""},
                 {57600, "New"},              {57601, "Open"},
                 {57603, "Save"},             {QB_ID_FILE_PRINT, "Print"},
                 {0, ""},                     {QB_ID_EDIT_UNDO, "Undo"},
                 {QB_ID_EDIT_REDO, "Redo"},   {QB_ID_EDIT_CUT, "Cut"},
                 {QB_ID_EDIT_COPY, "Copy"},   {QB_ID_EDIT_PASTE, "Paste"},
                 {0, ""},                     {57669, "Help"},
                 {0, ""},                     {ID_INSERT_DATE, "Insert Date"},
                 {ID_INSERT_SEPARATOR, "Insert Separator"}, {ID_QBR_INS_LABEL, "Insert Label Reference"}};
  set.accelerators = {{57600, "Ctrl+N"}, {57601, "Ctrl+O"}, {57603, "Ctrl+S"},
                      {QB_ID_FILE_PRINT, "Ctrl+P"}, {ID_QBR_INS_LABEL, "Ctrl+L"}};
  return set;
}

std::unique_ptr<CQBDocTemplate> MakeTemplate() {
  return std::make_unique<CQBDocTemplate>(
      kResourceId, kDocString, Resources(), [] { return std::make_unique<CQBRDoc>(); },
      [](CQBDocument* doc) { return std::make_unique<CQBRView>(doc); });
}

void RegisterTemplate() { CQBTemplateList::Instance().AddDocTemplate(MakeTemplate()); }

}  // namespace harlowe
