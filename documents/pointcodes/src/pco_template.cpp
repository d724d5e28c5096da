/*
 * Builds the multi-document template that ties the point-code document to its grid view, with a
 * renumber entry and three sort entries added to the standard menus, and hands the finished
 * template over to the shared template list on registration.
 */
#include <olwen/pco_template.h>

#include <olwen/pco_doc.h>
#include <olwen/pco_view.h>
#include <olwen/strings.h>

namespace olwen {

QBResourceSet Resources() {
  QBDocumentMenus menus;
  menus.edit = {{ID_RENUMBER, "&Renumber"}};
  menus.searchFirst = {{ID_SORT_BY_NUMBER, "Sort by Pcode &Number"},
                       {ID_SORT_BY_ABBREVIATION, "Sort by Pcode &Abbrev. Text"},
                       {ID_SORT_BY_DESCRIPTION, "Sort by Pcode &Description"}};
  return QBDocumentResources(menus);
}

std::unique_ptr<CQBDocTemplate> MakeTemplate() {
  return QBMakeDocTemplate<CVelPCodeDoc, CVelPCodeView, CQBMultiDocTemplate>(
      kResourceId, kDocString, Resources());
}

void RegisterTemplate() { CQBTemplateList::Instance().AddDocTemplate(MakeTemplate()); }

} // namespace olwen
