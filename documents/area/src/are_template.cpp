/*
 * Describes the area menus and builds the template that joins CAREDoc and CAREView, then hands it
 * to the template list. CAREView::OnCommand answers Convert, Renumber and Select Pcode itself and
 * leaves the other two entries to its base class.
 */
#include <yarrick/are_template.h>

#include <yarrick/are_doc.h>
#include <yarrick/are_view.h>
#include <yarrick/strings.h>

namespace yarrick {

QBResourceSet Resources() {
  QBDocumentMenus menus;
  menus.edit = {{QB_ID_INSERT_LABEL, "Insert Label &Number..."},
                {ID_RENUMBER, "&Renumber"},
                {ID_SELECT_PCODE, "Select Pc&ode..."}};
  menus.format = {{ID_SHOW_LABEL_TEXT, "Show Label &Text"}};
  menus.popups = {{0, "&Convert", {{ID_CONVERT_TO_POINTS, "&To ASCII Points File..."}}}};
  return QBDocumentResources(menus);
}

std::unique_ptr<CQBDocTemplate> MakeTemplate() {
  return QBMakeDocTemplate<CAREDoc, CAREView>(kResourceId, kDocString, Resources());
}

void RegisterTemplate() { CQBTemplateList::Instance().AddDocTemplate(MakeTemplate()); }

} // namespace yarrick
