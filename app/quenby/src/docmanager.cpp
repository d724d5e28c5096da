/*
 * Turns the file commands into work on document templates and their documents. OpenDocumentFile
 * asks the templates in turn how well they match a path, and lets the user pick a type when no
 * native match is found. New and opened documents go through Show, which activates an existing
 * window or has the frame create one. DoSave writes a document and, when a name is needed, asks
 * through DoPromptFileName, whose filters come from BuildPrompt. The templates belong to the
 * global template list; the frame is the parent of the dialogs.
 */
#include "docmanager.h"

#include "qt_services.h"
#include "report_output.h"

#include <platform/file_dialogs.h>
#include <platform/messages.h>
#include <quillary/docfiles.h>
#include <quillary/filedialog.h>
#include <quillary/mdiframe.h>
#include <quillary/qtcodec.h>
#include <quillary/view.h>
#include <tollan/filemgr.h>

#include <QDialogButtonBox>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace {

bool StartsWithComNoCase(const std::string& path) {
  return path.size() >= 3 && (path[0] == 'C' || path[0] == 'c') && (path[1] == 'O' || path[1] == 'o') &&
         (path[2] == 'M' || path[2] == 'm');
}

// A null template gives an empty text, which callers treat like a template that has no such
// string.
std::string DocString(const CQBDocTemplate* docTemplate, int index) {
  std::string text;
  if (docTemplate) {
    docTemplate->GetDocString(text, index);
  }
  return text;
}

// "Raw data (*.raw;*.job)" and ".raw;*.job" -> "Raw data (*.raw;*.job)|*.raw;*.job|".
std::string FilterEntry(const std::string& name, const std::string& extension) {
  std::string patterns;
  size_t start = 0;
  while (start <= extension.size()) {
    // When no ";" is left, find returns npos and min turns it into the length. For ".raw;*.job"
    // the pieces are 0 to 4 and 5 to 10; start then becomes 11 and the loop ends.
    const size_t semi = std::min(extension.find(';', start), extension.size());
    std::string piece = extension.substr(start, semi - start);
    // The star is taken off here and put back below, so ".raw" and "*.raw" both come out as
    // "*.raw".
    if (!piece.empty() && piece.front() == '*') {
      piece.erase(0, 1);
    }
    if (!piece.empty()) {
      patterns += (patterns.empty() ? "*" : ";*") + piece;
    }
    start = semi + 1;
  }
  return name + "|" + patterns + "|";
}

} // namespace

// ---- New File chooser

CNewFileDlg::CNewFileDlg(const std::vector<CQBDocTemplate*>& templates, QWidget* parent)
    : QDialog(parent), m_templates(templates), m_list(new QListWidget) {
  setObjectName(QString::number(kDialogId));
  setWindowTitle(QStringLiteral("New File"));
  m_list->setObjectName(QString::number(kListId));
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &CNewFileDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CNewFileDlg::reject);
  connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_list);
  layout->addWidget(buttons);
}

// Returns -1 when no template has a name for new files, 1 when one was accepted, 2 on cancel. A
// single named template is chosen without showing the dialog.
int CNewFileDlg::DoModal() {
  setWindowTitle(QStringLiteral("Please specify the file type..."));
  m_list->clear();
  m_chosen = nullptr;
  for (size_t i = 0; i < m_templates.size(); ++i) {
    const std::string name = DocString(m_templates[i], QB_DOC_FILE_NEW_NAME);
    if (!name.empty()) {
      auto* item = new QListWidgetItem(quenby::ToQt(name), m_list);
      // Templates without a name get no row, so rows and template indexes can differ. With names
      // "" and "Raw", row 0 carries index 1.
      item->setData(Qt::UserRole, static_cast<qulonglong>(i));
    }
  }
  if (m_list->count() == 0) {
    return -1;
  }
  if (m_list->count() == 1) {
    m_chosen = m_templates[m_list->item(0)->data(Qt::UserRole).toULongLong()];
    return 1;
  }
  m_list->setCurrentRow(0);
  return exec() == QDialog::Accepted ? 1 : 2;
}

void CNewFileDlg::accept() {
  QListWidgetItem* item = m_list->currentItem();
  // The dialog is accepted even with nothing selected, which leaves m_chosen null; callers
  // therefore check GetChosen as well as the result.
  m_chosen = item && item->isSelected() ? m_templates[item->data(Qt::UserRole).toULongLong()] : nullptr;
  QDialog::accept();
}

// ---- document manager

std::string CQBDocManager::WholeDiskName(const std::string& name) {
  int slot = -1;
  // An instrument path with a valid port is kept as it is, because making it absolute would turn
  // it into a file name under the current folder.
  if (name.empty() || (CTollan::IsInstrumentPath(name) && CTollan::GetComId(name, slot))) {
    return name;
  }
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(name, ec);
  // The name is tidied as text only, so the file need not exist: "/jobs/../a.raw" becomes
  // "/a.raw". On an error the name comes back unchanged.
  return ec ? name : full.lexically_normal().string();
}

// The pointers are borrowed from the template list and are valid only as long as it keeps the
// templates.
std::vector<CQBDocTemplate*> CQBDocManager::Templates() const {
  std::vector<CQBDocTemplate*> out;
  for (const auto& t : CQBTemplateList::Instance().GetTemplates()) {
    out.push_back(t.get());
  }
  return out;
}

void CQBDocManager::Show(CQBDocument* document) {
  // Callers pass on the result of an open directly, so a null document is accepted here.
  if (!document || !m_frame) {
    return;
  }
  // An open document: the frame of its first view comes to the front.
  for (CQBViewBase* base : document->GetViews()) {
    auto* view = dynamic_cast<CQBView*>(base);
    // Climbs from the view to the MDI window around it. A view that is no CQBView gives null and
    // is passed over.
    for (QWidget* w = view; w; w = w->parentWidget()) {
      if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
        m_frame->GetMdiArea()->setActiveSubWindow(sub);
        m_frame->raise();
        m_frame->activateWindow();
        return;
      }
    }
  }
  // Reached when no view sits in an MDI window, as with a newly opened document.
  m_frame->CreateDocumentWindow(document);
}

CQBDocument* CQBDocManager::OpenDocumentFile(const std::string& argument) {
  std::string path = argument;
  if (!path.empty() && path[0] == '"') {
    path.erase(0, 1);
  }
  const std::string asTyped = path;
  if (path.size() > 260) {
    path.resize(260);
  }
  // Cuts at the last quote, which also drops what follows it: "/a b.raw" x becomes /a b.raw.
  if (const size_t quote = path.rfind('"'); quote != std::string::npos) {
    path.resize(quote);
  }
  if (StartsWithComNoCase(path)) {
    // Undoes the length and quote cuts for a name starting with COM, and leaves it without the
    // current folder in front.
    path = asTyped;
  } else if (!path.empty()) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (!ec) {
      path = full.lexically_normal().string();
    }
  }

  CQBDocTemplate* best = nullptr;
  CQBDocument* open = nullptr;
  QBConfidence bestMatch = QB_NO_ATTEMPT;
  for (CQBDocTemplate* docTemplate : Templates()) {
    CQBDocument* match = nullptr;
    const QBConfidence confidence = docTemplate->MatchDocType(path, match);
    // Only a better answer replaces the best one, so the first template wins a tie, and one that
    // answers QB_NO_ATTEMPT is not picked.
    if (confidence > bestMatch) {
      bestMatch = confidence;
      best = docTemplate;
      if (confidence == QB_YES_ALREADY_OPEN) {
        open = match;
        break;
      }
    }
  }
  if (open) {
    Show(open);
    return open;
  }
  if (!best) {
    platform::ShowMessage(kQBFailedToOpenDocument, platform::MessageButtons::Ok,
                          platform::MessageIcon::Warning);
    return nullptr;
  }
  // A weaker match is not trusted to name the type: the user picks from all templates, and the
  // pick replaces the best match.
  if (bestMatch != QB_YES_ATTEMPT_NATIVE) {
    CNewFileDlg chooser(Templates(), m_frame);
    if (chooser.DoModal() != 1 || !chooser.GetChosen()) {
      return nullptr;
    }
    best = chooser.GetChosen();
  }
  CQBDocument* document = best->OpenDocumentFile(path);
  Show(document);
  return document;
}

QBPromptSpec CQBDocManager::BuildPrompt(const std::string& proposed, CQBDocTemplate* docTemplate) const {
  QBPromptSpec spec;
  std::string name = proposed;
  // DoSave may propose several extensions; "Raw1.raw;.job" is cut to "Raw1.raw". A leading ";"
  // does not count.
  if (const size_t semi = name.find(';'); semi != std::string::npos && semi > 0) {
    name.resize(semi);
  }
  // Saving offers the document's own type, opening offers all of them.
  const std::vector<CQBDocTemplate*> listed =
      docTemplate ? std::vector<CQBDocTemplate*>{docTemplate} : Templates();
  bool first = true;
  for (CQBDocTemplate* t : listed) {
    // A report is saved as a text but never opened as one.
    if (!docTemplate && quenby::IsReportTemplate(t)) {
      continue;
    }
    const std::string extension = DocString(t, QB_DOC_FILTER_EXT);
    const std::string filterName = DocString(t, QB_DOC_FILTER_NAME);
    if (!extension.empty() && !filterName.empty()) {
      if (first) {
        std::string ext = extension;
        // The search starts at 1 to skip the first character; ".raw;*.job" gives the default
        // extension ".raw".
        if (const size_t semi = ext.find(';', 1); semi != std::string::npos) {
          ext.resize(semi);
        }
        spec.defaultExtension = ext;
        spec.selectedFilter = spec.filterCount;
      }
      spec.filter += FilterEntry(filterName, extension);
      ++spec.filterCount;
    }
    // Cleared even if the first template had no filter, so a later one does not supply the default
    // extension.
    first = false;
  }
  spec.filter += "All Files (*.*)|*.*||";
  const size_t slash = name.find_last_of("\\/");
  spec.initialName = slash == std::string::npos ? name : name.substr(slash + 1);
  return spec;
}

bool CQBDocManager::DoPromptFileName(std::string& name, const std::string& title, unsigned long flags, bool open,
                                     CQBDocTemplate* docTemplate) {
  const QBPromptSpec spec = BuildPrompt(name, docTemplate);
  CQBFileDialog dialog(open, spec.defaultExtension, spec.initialName,
                       platform::kHideReadOnly | platform::kOverwritePrompt | flags,
                       spec.filter, m_frame);
  dialog.setWindowTitle(quenby::ToQt(title));
  // Guards the lookup in case the dialog lists fewer filters than the prompt counted.
  if (spec.selectedFilter < dialog.nameFilters().size()) {
    dialog.selectNameFilter(dialog.nameFilters().at(spec.selectedFilter));
  }
  if (dialog.DoModal() != 1) {
    return false;
  }
  // The caller's name changes only after the dialog was accepted; cancelling leaves it as it was.
  name = dialog.GetPathName();
  return !name.empty();
}

CQBDocument* CQBDocManager::OnFileNew() {
  const std::vector<CQBDocTemplate*> templates = Templates();
  if (templates.empty()) {
    return nullptr;
  }
  CQBDocTemplate* chosen = templates.front();
  if (templates.size() > 1) {
    CNewFileDlg chooser(templates, m_frame);
    if (chooser.DoModal() != 1 || !chooser.GetChosen()) {
      return nullptr;
    }
    chosen = chooser.GetChosen();
  }
  // An empty path asks the template for a new document instead of reading a file.
  CQBDocument* document = chosen->OpenDocumentFile({});
  if (document && document->GetTitle().empty()) {
    // The number is the template's current document count: with two documents, "Raw" becomes
    // "Raw2".
    document->SetTitle(DocString(chosen, QB_DOC_NAME) + std::to_string(chosen->GetDocuments().size()));
  }
  Show(document);
  return document;
}

void CQBDocManager::OnFileOpen() {
  std::string name;
  if (DoPromptFileName(name, "Open", platform::kFileMustExist, true, nullptr)) {
    OpenDocumentFile(WholeDiskName(name));
  }
}

// False when there is no document, the user cancels the prompt, or the write fails.
bool CQBDocManager::DoSave(CQBDocument* document, bool saveAs) {
  if (!document) {
    return false;
  }
  std::string name = document->GetPathName();
  if (saveAs || name.empty()) {
    CQBDocTemplate* docTemplate = document->GetDocTemplate();
    if (name.empty()) {
      name = document->GetTitle();
      std::string extension = DocString(docTemplate, QB_DOC_FILTER_EXT);
      // A title that already has a dot is taken to carry its extension.
      if (!extension.empty() && name.find('.') == std::string::npos) {
        // The pattern form of two extensions (".raw;*.job") proposes ".raw;.job".
        for (size_t star; (star = extension.find(";*")) != std::string::npos;) {
          extension.erase(star + 1, 1);
        }
        name += extension;
      }
    }
    if (!DoPromptFileName(name, "Save As", 0, false, docTemplate)) {
      return false;
    }
  }
  // The document is written before it takes the new name, so a failed save leaves its old path in
  // place.
  if (!document->OnSaveDocument(name)) {
    return false;
  }
  if (name != document->GetPathName()) {
    document->SetPathName(name);
    for (CQBViewBase* base : document->GetViews()) {
      if (auto* view = dynamic_cast<CQBView*>(base)) {
        for (QWidget* w = view; w; w = w->parentWidget()) {
          if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            sub->setWindowTitle(QBNameToQt(document->GetTitle()));
            // Leaves only the climb to the window, so the windows of the other views get the new
            // title too.
            break;
          }
        }
      }
    }
  } else if (!StartsWithComNoCase(name)) {
    // A file saved goes to the top of the recent-file list, as one opened does.
    CQBTemplateList::Instance().GetRecentFileList().Add(name);
  }
  return true;
}
