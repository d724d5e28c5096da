/*
 * Builds the label plug-in's edit and format menu entries, pairs CLBLDoc with CLBLView in one
 * template carrying them, and on registration hands that template to the process's template list.
 */
#include <cattrin/lbl_template.h>

#include <cattrin/lbl_doc.h>
#include <cattrin/lbl_view.h>
#include <cattrin/strings.h>

namespace cattrin {

QBResourceSet Resources() {
  QBDocumentMenus menus;
  menus.edit = {{QB_ID_INSERT_LABEL, "Insert Label &Numbers..."}};
  menus.format = {{ID_SHOW_LABEL_TEXT, "Show Label &Text"}};
  return QBDocumentResources(menus);
}

std::unique_ptr<CQBDocTemplate> MakeTemplate() {
  return QBMakeDocTemplate<CLBLDoc, CLBLView>(kResourceId, kDocString, Resources());
}

void RegisterTemplate() { CQBTemplateList::Instance().AddDocTemplate(MakeTemplate()); }

} // namespace cattrin
