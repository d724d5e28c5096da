/*
 * Joins the document class, the view class and the menus of the points module in one template and
 * hands it to the template list. The menu ids are the ones CPTSView::OnCommand answers to.
 */
#include <nimbrel/pts_template.h>

#include <nimbrel/pts_doc.h>
#include <nimbrel/pts_view.h>
#include <nimbrel/strings.h>

namespace nimbrel {

QBResourceSet Resources() {
  QBDocumentMenus menus;
  menus.edit = {{ID_RENUMBER, "&Renumber"}};
  menus.searchFirst = {{ID_SORT_BY_POINT, "Sort by Point"},
                       {ID_SORT_BY_RANGE, "Sort by Point Range..."}};
  menus.popups = {{0, "&Convert", {{ID_CONVERT_TO_AREA, "&To Area File..."}}}};
  return QBDocumentResources(menus);
}

std::unique_ptr<CQBDocTemplate> MakeTemplate() {
  return QBMakeDocTemplate<CPTSDoc, CPTSView>(kResourceId, kDocString, Resources());
}

void RegisterTemplate() { CQBTemplateList::Instance().AddDocTemplate(MakeTemplate()); }

} // namespace nimbrel
