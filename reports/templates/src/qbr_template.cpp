/*
 * Builds the document template that pairs CQBRDoc with CQBRView and puts it in the shared template
 * list. RegisterTemplate calls MakeTemplate, which takes its menus from Resources and passes
 * lambdas that create the document and the view.
 */
#include <harlowe/qbr_template.h>

#include <harlowe/qbr_view.h>

namespace harlowe {

QBResourceSet Resources() {
  QBDocumentMenus menus;
  // The text after \t in a caption only shows the shortcut; the key is bound through accelerators,
  // so change both together.
  menus.edit = {{ID_INSERT_DATE, "Insert Date"},
                {ID_INSERT_SEPARATOR, "Insert Separator"},
                {ID_QBR_INS_LABEL, "Insert Label Reference...\tCtrl+L"}};
  menus.format = {{ID_VIEW_LABELS, "Show Label &Numbers"},
                  {ID_VIEW_LABEL_TEXT, "Show Label &Text"}};
  menus.popups = {{0, "&Convert", {{ID_CREATE_UDS, "&To UDS..."}}}};
  menus.toolbar = {{ID_INSERT_DATE, "Insert Date"},
                   {ID_INSERT_SEPARATOR, "Insert Separator"},
                   {ID_QBR_INS_LABEL, "Insert Label Reference"}};
  menus.accelerators = {{ID_QBR_INS_LABEL, "Ctrl+L"}};
  return QBDocumentResources(menus);
}

std::unique_ptr<CQBDocTemplate> MakeTemplate() {
  return std::make_unique<CQBDocTemplate>(
      kResourceId, kDocString, Resources(), [] { return std::make_unique<CQBRDoc>(); },
      [](CQBDocument* doc) { return std::make_unique<CQBRView>(doc); });
}

void RegisterTemplate() { CQBTemplateList::Instance().AddDocTemplate(MakeTemplate()); }

}  // namespace harlowe
