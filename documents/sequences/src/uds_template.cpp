/*
 * Ties the sequence document and its view to one resource id and adds the template to the
 * process-wide list. Resources supplies the menu entries, whose ids come back to the view as
 * commands.
 */
#include <brackley/uds_template.h>

#include <brackley/strings.h>
#include <brackley/uds_doc.h>
#include <brackley/uds_view.h>

namespace brackley {

QBResourceSet Resources() {
  QBDocumentMenus menus;
  menus.edit = {{QB_ID_INSERT_LABEL, "Insert Label &Numbers..."},
                {ID_INSERT_LABEL_TYPE, "Insert Label &Type..."}};
  menus.format = {{ID_SHOW_LABEL_TEXT, "Show Label &Text"}};
  return QBDocumentResources(menus);
}

std::unique_ptr<CQBDocTemplate> MakeTemplate() {
  return QBMakeDocTemplate<CUDSDoc, CUDSView>(kResourceId, kDocString, Resources());
}

void RegisterTemplate() { CQBTemplateList::Instance().AddDocTemplate(MakeTemplate()); }

} // namespace brackley
