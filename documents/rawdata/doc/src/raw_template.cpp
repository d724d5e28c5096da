#include <obrin/doc/raw_template.h>

#include <obrin/doc/raw_doc.h>
#include <obrin/doc/raw_view.h>
#include <obrin/doc/strings.h>

#include <quillary/viewbase.h>

namespace obrin {

QBResourceSet Resources() {
  QBResourceSet set;
  set.menu = {
      {0,
       "&File",
       {{57600, "&New\tCtrl+N"},
        {57601, "&Open...\tCtrl+O"},
        {57602, "&Close"},
        {ID_FILE_SAVE, "&Save\tCtrl+S"},
        {ID_FILE_SAVE_AS, "Save &As..."},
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
        {QB_ID_INSERT_LABEL, "Insert Label &Numbers..."},
        {ID_RENUMBER, "&Renumber"}}},
      {0, "&View", {{10017, "File &System"}}},
      {0,
       "&Search",
       {{QB_ID_EDIT_FIND, "&Find...\tCtrl+F"},
        {QB_ID_EDIT_REPLACE, "&Replace..."},
        {QB_ID_GOTO_LINE, "&Go To Line..."},
        {ID_FIND_UNDEFINED_PCODES, "Find Undefined &Pcodes"}}},
      {0,
       "F&ormat",
       {{ID_SHOW_LABEL_TEXT, "Show Label &Text"},
        {ID_SHOW_ACTIVITY_TEXT, "Show &Activity Text"},
        {ID_SHOW_ACTIVITY_NUMBERS, "Show &Activity Numbers"},
        {ID_SHOW_PCODE_TEXT, "Show &Pcode Text"},
        {ID_SHOW_PCODE_NUMBERS, "Show &Pcode Numbers"},
        {},
        {QB_ID_FONT, "&Font..."},
        {QB_ID_FIT_WINDOW, "Fit &Window to Data"}}},
      {0,
       "&Convert",
       {{ID_CONVERT_TO_PTS, "To ASCII &Points File..."},
        {ID_CONVERT_TO_XYZ, "To &XYZ File.."},
        {ID_CONVERT_TO_PRO, "To &Dunmervale Project..."},
        {ID_CONVERT_TO_DXF, "To &DXF File..."},
        {ID_CONVERT_TO_FBK, "To Softdesk &Fieldbook File..."},
        {ID_CONVERT_TO_ARE, "To &Area File..."},
        {ID_CONVERT_TO_RAW, "To &Raw File..."}}},
      {0, "&Reports", {{10011, "OV Fenwray &File Report..."}, {10010, "&Stakeout Report..."}}},
      {0, "&Window", {{57650, "&Cascade"}, {57651, "&Tile"}, {57649, "&Arrange Icons"}}},
      {0, "&Help", {{57664, "&About OV Fenwray..."}}},
  };
  set.toolbar = {{10017, "View File System"},
                 {0, ""},
                 {57600, "New"},
                 {57601, "Open"},
                 {ID_FILE_SAVE, "Save"},
                 {QB_ID_FILE_PRINT, "Print"},
                 {0, ""},
                 {QB_ID_EDIT_UNDO, "Undo"},
                 {QB_ID_EDIT_REDO, "Redo"},
                 {QB_ID_EDIT_CUT, "Cut"},
                 {QB_ID_EDIT_COPY, "Copy"},
                 {QB_ID_EDIT_PASTE, "Paste"},
                 {0, ""},
                 {10016, "Open Instrument"},
                 {10015, "Close Instrument"},
                 {0, ""},
                 {57669, "Help"}};
  set.accelerators = {{57600, "Ctrl+N"},
                      {57601, "Ctrl+O"},
                      {ID_FILE_SAVE, "Ctrl+S"},
                      {QB_ID_FILE_PRINT, "Ctrl+P"},
                      {QB_ID_EDIT_FIND, "Ctrl+F"}};
  return set;
}

std::unique_ptr<CQBDocTemplate> MakeTemplate() {
  return std::make_unique<CQBMultiDocTemplate>(
      kResourceId, kDocString, Resources(), [] { return std::make_unique<CRAWDoc>(); },
      [](CQBDocument *doc) { return std::make_unique<CRawView>(doc); });
}

void RegisterTemplate() { CQBTemplateList::Instance().AddDocTemplate(MakeTemplate()); }

} // namespace obrin
