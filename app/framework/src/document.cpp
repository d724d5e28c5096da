/*
 * Manages open documents, the templates that create them, and the menus, toolbar and keys they
 * share. A template registers its resource set under its id, makes documents through a factory and
 * owns them until they are closed; opening a path creates the document, lets it read the file and
 * only then gives it the path. To choose a template, a path is rated as already open, native by
 * extension, or foreign. The process-wide list holds the templates and the recent files. The
 * functions at the end build the common resources, into which a document type puts its own
 * entries.
 */
#include <quillary/document.h>

#include <quillary/view.h>

#include <platform/messages.h>
#include <platform/text.h>

#include <algorithm>
#include <filesystem>

namespace {

// Made on first use, so a template created while other statics are being set up finds the table
// ready.
std::map<unsigned, QBResourceSet>& ResourceTable() {
  static std::map<unsigned, QBResourceSet> table;
  return table;
}

// One handler serves the whole process. It is empty until SetSaveAsHandler is called, and
// SaveModified tests for that.
CQBDocument::SaveAsHandler& SaveAs() {
  static CQBDocument::SaveAsHandler handler;
  return handler;
}

bool IsInstrumentPath(const std::string& path) {
  return path.size() >= 3 && platform::FoldedKey(path.substr(0, 3)) == "COM";
}

// The index-th newline-separated part; false when the text has fewer parts.
bool DocStringPart(const std::string& text, int index, std::string& part) {
  // Cleared first, so a false result leaves an empty part. With the parts a, b and c, index 1
  // starts behind the first newline and ends before the second, giving b; an empty part between
  // two newlines counts as found.
  part.clear();
  if (index < 0) {
    return false;
  }
  size_t start = 0;
  for (int i = 0; i < index; ++i) {
    const size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      return false;
    }
    start = nl + 1;
  }
  const size_t end = text.find('\n', start);
  part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return true;
}

// The extension of path from its last "."; empty when it has none.
std::string ExtensionOf(const std::string& path) {
  // The dot stays in the result, so "job.RAW" gives ".RAW" and the filter extensions must carry
  // their dot as well.
  const size_t dot = path.rfind('.');
  return dot == std::string::npos ? std::string() : path.substr(dot);
}

}  // namespace

// ---- resources

void CQBResources::Register(unsigned id, QBResourceSet resources) {
  // A second registration under the same id replaces the first, and pointers obtained from Find
  // then show the new set.
  ResourceTable()[id] = std::move(resources);
}

void CQBResources::Unregister(unsigned id) { ResourceTable().erase(id); }

// The pointer leads into the table, so it must not be used after Unregister for that id.
const QBResourceSet* CQBResources::Find(unsigned id) {
  const auto it = ResourceTable().find(id);
  return it == ResourceTable().end() ? nullptr : &it->second;
}

// ---- document

CQBDocument::~CQBDocument() = default;

// An instrument path is kept exactly as given, is not made absolute and does not enter the recent
// files, because it names no place on disk.
void CQBDocument::SetPathName(const std::string& path, bool addToRecentList) {
  if (IsInstrumentPath(path)) {
    m_strPathName = path;
    m_bEmbedded = false;
    // The first six characters are the port part: "COM1:\JOB.RAW" gives the title "JOB.RAW", and a
    // path with nothing behind them gives an empty title.
    SetTitle(path.size() > 6 ? path.substr(6) : std::string());
    return;
  }
  std::error_code ec;
  // Relative parts are resolved, so "sub/../a.raw" opened in /data is stored as /data/a.raw. If no
  // absolute path can be formed, the given one is used rather than failing.
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  if (ec) {
    full = path;
  }
  m_strPathName = full.lexically_normal().string();
  m_bEmbedded = false;
  SetTitle(std::filesystem::path(m_strPathName).filename().string());
  if (addToRecentList) {
    CQBTemplateList::Instance().GetRecentFileList().Add(m_strPathName);
  }
}

// Clearing the path makes the next save go through the Save As handler.
bool CQBDocument::OnNewDocument() {
  DeleteContents();
  m_strPathName.clear();
  SetModifiedFlag(false);
  return true;
}

// True means the caller may go on and discard or close the document. That covers an unmodified
// document, a finished save and the answer No; Cancel or a failed save gives false, so the changes
// are not lost.
bool CQBDocument::SaveModified() {
  if (!IsModified()) {
    return true;
  }
  const platform::MessageResult answer = platform::ShowMessage(
      "Save changes to " + GetTitle() + "?", platform::MessageButtons::YesNoCancel, platform::MessageIcon::Question);
  if (answer == platform::MessageResult::Cancel) {
    return false;
  }
  // After No the modified flag stays set, so asking again before the document is closed brings the
  // same question.
  if (answer != platform::MessageResult::Yes) {
    return true;
  }
  if (GetPathName().empty()) {
    // Without a path the handler has to ask for one. If none is installed the answer is false and
    // the document is kept.
    const SaveAsHandler& saveAs = SaveAs();
    return saveAs && saveAs(*this);
  }
  if (!OnSaveDocument(GetPathName())) {
    return false;
  }
  SetModifiedFlag(false);
  return true;
}

void CQBDocument::SetSaveAsHandler(SaveAsHandler handler) { SaveAs() = std::move(handler); }

// Reads nothing; it readies the document for a derived class, which calls it before loading.
// Marking the document as modified must therefore come after this call.
bool CQBDocument::OnOpenDocument(const std::string&) {
  DeleteContents();
  SetModifiedFlag(false);
  return true;
}

// A document type that does not override this cannot save, and SaveModified then refuses to go on.
bool CQBDocument::OnSaveDocument(const std::string&) { return false; }

// Null and views already listed are ignored, so a view appears once and one RemoveView is enough.
// The list does not own the views.
void CQBDocument::AddView(CQBViewBase* view) {
  if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end()) {
    m_views.push_back(view);
  }
}

void CQBDocument::RemoveView(CQBViewBase* view) {
  m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

// ---- templates

CQBDocTemplate::CQBDocTemplate(unsigned resourceId, std::string docString, QBResourceSet resources,
                               DocumentFactory documents, ViewFactory views)
    : m_resourceId(resourceId), m_docString(std::move(docString)), m_documents(std::move(documents)),
      m_views(std::move(views)) {
  // The destructor takes the registration away again, so the set can be looked up by id while the
  // template exists.
  CQBResources::Register(resourceId, std::move(resources));
}

// The documents go first, while the resources of their template are still registered.
CQBDocTemplate::~CQBDocTemplate() {
  m_open.clear();
  CQBResources::Unregister(m_resourceId);
}

bool CQBDocTemplate::GetDocString(std::string& text, int index) const {
  return DocStringPart(m_docString, index, text);
}

// An open document wins over the extension. Paths are compared as plain strings with the stored
// one, which SetPathName has made absolute, so the caller should pass the same form.
QBConfidence CQBDocTemplate::MatchDocType(const std::string& path, CQBDocument*& match) const {
  match = nullptr;
  for (const auto& doc : m_open) {
    if (doc->GetPathName() == path) {
      match = doc.get();
      return QB_YES_ALREADY_OPEN;
    }
  }
  std::string ext;
  GetDocString(ext, QB_DOC_FILTER_EXT);
  // A template with an empty filter extension never claims a path as native; it still answers
  // foreign, which leaves it usable when nothing fits better.
  if (!ext.empty() && path.find('.') != std::string::npos &&
      platform::EqualsNoCase(ExtensionOf(path), ext)) {
    return QB_YES_ATTEMPT_NATIVE;
  }
  return QB_YES_ATTEMPT_FOREIGN;
}

// The template keeps ownership and the caller gets a plain pointer, valid until CloseDocument or
// the end of the template. A missing factory, or one that returns nothing, gives null.
CQBDocument* CQBDocTemplate::CreateNewDocument() {
  std::unique_ptr<CQBDocument> doc = m_documents ? m_documents() : nullptr;
  if (!doc) {
    return nullptr;
  }
  doc->m_pDocTemplate = this;
  m_open.push_back(std::move(doc));
  return m_open.back().get();
}

// An empty path means a new document. The path is set only after reading has worked, so a file
// that fails to open is not added to the recent files from here.
CQBDocument* CQBDocTemplate::OpenDocumentFile(const std::string& path) {
  CQBDocument* doc = CreateNewDocument();
  if (!doc) {
    return nullptr;
  }
  const bool ok = path.empty() ? doc->OnNewDocument() : doc->OnOpenDocument(path);
  if (!ok) {
    // The document is already in m_open, so it has to be taken out and destroyed here; otherwise a
    // failed open would remain listed.
    CloseDocument(doc);
    return nullptr;
  }
  if (!path.empty()) {
    doc->SetPathName(path);
  }
  return doc;
}

std::unique_ptr<CQBView> CQBDocTemplate::CreateView(CQBDocument* document) const {
  return m_views ? m_views(document) : nullptr;
}

// Destroys the document, so pointers to it must no longer be used. A pointer that is not in the
// list changes nothing.
void CQBDocTemplate::CloseDocument(CQBDocument* document) {
  m_open.erase(std::remove_if(m_open.begin(), m_open.end(),
                              [document](const auto& d) { return d.get() == document; }),
               m_open.end());
}

// The result is a copy of the list, so documents may be closed while going through it, but the
// pointers own nothing.
std::vector<CQBDocument*> CQBDocTemplate::GetDocuments() const {
  std::vector<CQBDocument*> out;
  for (const auto& doc : m_open) {
    out.push_back(doc.get());
  }
  return out;
}

// The stored filter may hold two extensions, and the second gets a star to make it a pattern:
// ".aaa;.bbb" becomes ".aaa;*.bbb". Unlike the base class this answers true even for a missing
// part, with the text left empty.
bool CQBMultiDocTemplate::GetDocString(std::string& text, int index) const {
  CQBDocTemplate::GetDocString(text, index);
  if (index == QB_DOC_FILTER_EXT) {
    const size_t semi = text.find(';');
    if (semi != std::string::npos) {
      text.insert(semi + 1, "*");
    }
  }
  return true;
}

// Works on the text as changed by GetDocString above, so the two must be altered together. From
// ".aaa;*.bbb" it takes ".aaa" before the semicolon and ".bbb" behind the star, and either one
// makes the path native.
QBConfidence CQBMultiDocTemplate::MatchDocType(const std::string& path, CQBDocument*& match) const {
  match = nullptr;
  for (CQBDocument* doc : GetDocuments()) {
    if (doc->GetPathName() == path) {
      match = doc;
      return QB_YES_ALREADY_OPEN;
    }
  }
  std::string filter;
  GetDocString(filter, QB_DOC_FILTER_EXT);
  if (!filter.empty() && path.find('.') != std::string::npos) {
    const std::string ext = ExtensionOf(path);
    const size_t semi = filter.find(';');
    if (semi == std::string::npos) {
      if (platform::EqualsNoCase(ext, filter)) {
        return QB_YES_ATTEMPT_NATIVE;
      }
    } else {
      const std::string first = filter.substr(0, semi);
      const size_t star = filter.find(";*");
      const std::string second = star == std::string::npos ? std::string() : filter.substr(star + 2);
      // An empty second extension is left out, since it would otherwise equal the empty extension
      // of a path without one.
      if (platform::EqualsNoCase(ext, first) || (!second.empty() && platform::EqualsNoCase(ext, second))) {
        return QB_YES_ATTEMPT_NATIVE;
      }
    }
  }
  return QB_YES_ATTEMPT_FOREIGN;
}

// ---- process lists

void CQBRecentFileList::Add(const std::string& path) {
  // Removing the path first moves a known file to the front instead of listing it twice. With room
  // for four, adding C to A, B, C, D gives C, A, B, D; adding E after that drops D.
  m_files.erase(std::remove(m_files.begin(), m_files.end(), path), m_files.end());
  m_files.insert(m_files.begin(), path);
  if (m_files.size() > m_size) {
    m_files.resize(m_size);
  }
}

// An index beyond the end is ignored.
void CQBRecentFileList::Remove(size_t index) {
  if (index < m_files.size()) {
    m_files.erase(m_files.begin() + static_cast<long>(index));
  }
}

CQBTemplateList& CQBTemplateList::Instance() {
  static CQBTemplateList list;
  return list;
}

// The list becomes the owner. The returned pointer stays good while more templates are added,
// since the vector moves the owning pointers and not the templates; it ends with RemoveAll. A null
// template is not added.
CQBDocTemplate* CQBTemplateList::AddDocTemplate(std::unique_ptr<CQBDocTemplate> docTemplate) {
  if (!docTemplate) {
    return nullptr;
  }
  m_templates.push_back(std::move(docTemplate));
  return m_templates.back().get();
}

void CQBTemplateList::RemoveAll() { m_templates.clear(); }

// Entries with id 0 and no text divide the groups. The numbers for New, Open and Save are repeated
// in the File menu and in the accelerators, so a change must be made in all three.
std::vector<QBToolbarButton> QBDocumentToolbar() {
  return {{QB_ID_VIEW_FILE_SYSTEM, "View File System"},
          {0, ""},
          {57600, "New"},
          {57601, "Open"},
          {57603, "Save"},
          {QB_ID_FILE_PRINT, "Print"},
          {0, ""},
          {QB_ID_EDIT_UNDO, "Undo"},
          {QB_ID_EDIT_REDO, "Redo"},
          {QB_ID_EDIT_CUT, "Cut"},
          {QB_ID_EDIT_COPY, "Copy"},
          {QB_ID_EDIT_PASTE, "Paste"},
          {0, ""},
          {QB_ID_OPEN_INSTRUMENT, "Open Instrument"},
          {QB_ID_CLOSE_INSTRUMENT, "Close Instrument"},
          {0, ""},
          {57669, "Help"}};
}

std::vector<QBAccelerator> QBDocumentAccelerators() {
  // Redo by both the class library's key and the one of the desktops here.
  return {{57600, "Ctrl+N"},           {57601, "Ctrl+O"},
          {57603, "Ctrl+S"},           {QB_ID_FILE_PRINT, "Ctrl+P"},
          {QB_ID_EDIT_UNDO, "Ctrl+Z"}, {QB_ID_EDIT_UNDO, "Alt+Backspace"},
          {QB_ID_EDIT_REDO, "Ctrl+Y"}, {QB_ID_EDIT_REDO, "Ctrl+Shift+Z"},
          {QB_ID_EDIT_FIND, "Ctrl+F"}};
}

// Kept apart from the File menu so that other menus can show the same items. An empty entry is a
// dividing line.
std::vector<QBMenuEntry> QBInstrumentFileItems() {
  return {{QB_ID_OPEN_INSTRUMENT, "Open &Instrument..."},
          {QB_ID_CLOSE_INSTRUMENT, "Close Instr&ument"},
          {QB_ID_UPLOAD_DOWNLOAD, "Upload/Do&wnload"},
          {},
          {QB_ID_L1_DOWNLOAD, "L1 &Download..."},
          {QB_ID_L1_CARD_READER, "L1 Card &Reader..."},
          {QB_ID_HALCYRA_TRANSFER, "Halcyra &transfer..."},
          {},
          {QB_ID_SETTINGS, "Se&ttings..."}};
}

QBMenuEntry QBDocumentFileMenu() {
  QBMenuEntry file{0,
                   "&File",
                   {{57600, "&New\tCtrl+N"},
                    {57601, "&Open...\tCtrl+O"},
                    {57602, "&Close"},
                    {57603, "&Save\tCtrl+S"},
                    {57604, "Save &As..."},
                    {QB_ID_FILE_DELETE, "&Delete"},
                    {},
                    {QB_ID_FILE_PRINT, "&Print...\tCtrl+P"},
                    {QB_ID_FILE_PRINT_PREVIEW, "Print Pre&view"},
                    {QB_ID_FILE_PRINT_SETUP, "P&rint Setup..."},
                    {}}};
  // The loop keeps the returned vector alive, and its entries are moved out because nothing else
  // uses them.
  for (QBMenuEntry &item : QBInstrumentFileItems())
    file.items.push_back(std::move(item));
  // The recent-file entry marks the place in the menu where the list of recent files belongs,
  // between two dividing lines.
  file.items.insert(file.items.end(),
                    {{}, {QB_ID_FILE_MRU_FIRST, "Recent File"}, {}, {57665, "E&xit"}});
  return file;
}

QBMenuEntry QBDocumentViewMenu() {
  return {0,
          "&View",
          {{QB_ID_VIEW_FILE_SYSTEM, "File &System"},
           {QB_ID_VIEW_TOOLBAR, "&Toolbar"},
           {QB_ID_VIEW_STATUS_BAR, "&Status Bar"}}};
}

QBMenuEntry QBDocumentReportsMenu() {
  return {0,
          "&Reports",
          {{QB_ID_FILE_REPORT, "OV Fenwray &File Report..."},
           {QB_ID_STAKEOUT_REPORT, "&Stakeout Report..."}}};
}

std::vector<QBMenuEntry> QBDocumentWindowAndHelpMenus() {
  return {{0, "&Window", {{57650, "&Cascade"}, {57651, "&Tile"}, {57649, "&Arrange Icons"}}},
          {0, "&Help", {{QB_ID_HELP_TOPICS, "&Help Topics"}, {}, {57664, "&About OV Fenwray..."}}}};
}

// Puts the common menus together with what a document type adds. The type's popups go between
// Format and Reports, so Window and Help stay last whatever it brings. The parts left empty in
// menus add neither entries nor dividing lines.
QBResourceSet QBDocumentResources(const QBDocumentMenus& menus) {
  const auto append = [](auto &to, const auto &items) {
    to.insert(to.end(), items.begin(), items.end());
  };
  QBMenuEntry edit{0,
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
                    {QB_ID_DELETE_ROW, "&Delete Row"}}};
  if (!menus.edit.empty()) {
    // The dividing line is added only with entries to follow, or the menu would end in a bare
    // line.
    edit.items.emplace_back();
    append(edit.items, menus.edit);
  }
  QBMenuEntry search{0, "&Search", menus.searchFirst};
  if (!menus.searchFirst.empty()) {
    search.items.emplace_back();
  }
  append(search.items, std::vector<QBMenuEntry>{{QB_ID_EDIT_FIND, "&Find...\tCtrl+F"},
                                                {QB_ID_EDIT_REPLACE, "&Replace..."},
                                                {QB_ID_GOTO_LINE, "&Go To Line..."}});
  append(search.items, menus.searchLast);
  QBMenuEntry format{0, "F&ormat", menus.format};
  // No dividing line is set between the type's own format entries and Font, nor before searchLast
  // above; a type that wants one must include an empty entry itself.
  append(format.items, std::vector<QBMenuEntry>{{QB_ID_FONT, "&Font..."},
                                                {QB_ID_FIT_WINDOW, "Fit &Window to Data"}});

  QBResourceSet set;
  set.menu = {QBDocumentFileMenu(), edit, QBDocumentViewMenu(), search, format};
  append(set.menu, menus.popups);
  set.menu.push_back(QBDocumentReportsMenu());
  append(set.menu, QBDocumentWindowAndHelpMenus());
  set.toolbar = QBDocumentToolbar();
  if (!menus.toolbar.empty()) {
    set.toolbar.push_back({0, ""});
    append(set.toolbar, menus.toolbar);
  }
  set.accelerators = QBDocumentAccelerators();
  // The type's keys are appended to the common ones without a check for duplicates, so it must
  // choose keys that are still free.
  append(set.accelerators, menus.accelerators);
  return set;
}
