/*
 * Describes the raw-data document type to the framework: its menus, and a template that ties
 * CRAWDoc to CRawView. RegisterTemplate builds on MakeTemplate, which in turn takes its menus from
 * Resources.
 */
#include <obrin/doc/raw_template.h>

#include <obrin/doc/raw_doc.h>
#include <obrin/doc/raw_view.h>
#include <obrin/doc/strings.h>

#include <quillary/viewbase.h>

namespace obrin {

QBResourceSet Resources() {
  QBDocumentMenus menus;
  // The ids chosen here come back to CRawView::OnCommand, which handles the display and search
  // commands itself and passes the others to the document, then to its base class.
  menus.edit = {{QB_ID_INSERT_LABEL, "Insert Label &Numbers..."}, {ID_RENUMBER, "&Renumber"}};
  menus.searchLast = {{ID_FIND_UNDEFINED_PCODES, "Find Undefined &Pcodes"}};
  menus.format = {{ID_SHOW_LABEL_TEXT, "Show Label &Text"},
                  {ID_SHOW_ACTIVITY_TEXT, "Show &Activity Text"},
                  {ID_SHOW_ACTIVITY_NUMBERS, "Show &Activity Numbers"},
                  {ID_SHOW_PCODE_TEXT, "Show &Pcode Text"},
                  {ID_SHOW_PCODE_NUMBERS, "Show &Pcode Numbers"},
                  {}};
  // The popup itself has id 0, since only its items carry commands.
  menus.popups = {{0,
                   "&Convert",
                   {{ID_CONVERT_TO_PTS, "To ASCII &Points File..."},
                    {ID_CONVERT_TO_XYZ, "To &XYZ File..."},
                    {ID_CONVERT_TO_PRO, "To &Dunmervale Project..."},
                    {ID_CONVERT_TO_DXF, "To &DXF File..."},
                    {ID_CONVERT_TO_FBK, "To Softdesk &Fieldbook File..."},
                    {ID_CONVERT_TO_ARE, "To &Area File..."},
                    {ID_CONVERT_TO_RAW, "To &Raw File..."}}}};
  return QBDocumentResources(menus);
}

std::unique_ptr<CQBDocTemplate> MakeTemplate() {
  return QBMakeDocTemplate<CRAWDoc, CRawView, CQBMultiDocTemplate>(kResourceId, kDocString,
                                                                   Resources());
}

// Each call builds a new template and hands its ownership to the list.
void RegisterTemplate() { CQBTemplateList::Instance().AddDocTemplate(MakeTemplate()); }

} // namespace obrin
