// Documents and document templates, free of any toolkit. A template carries its document
// string and, where a resource file would, its menu, toolbar and accelerator tables as data;
// the process's templates are kept in one list that the plug-ins add to.
#pragma once

#include <quillary/datasource.h>
#include <quillary/gridcommands.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CQBDocTemplate;
class CQBView;
class CQBViewBase;

// One menu item: a command (id not 0), a popup (items not empty) or a separator (neither).
struct QBMenuEntry {
  QBMenuEntry() = default;
  QBMenuEntry(int id_, std::string text_, std::vector<QBMenuEntry> items_ = {})
      : id(id_), text(std::move(text_)), items(std::move(items_)) {}
  int id = 0;
  std::string text;
  std::vector<QBMenuEntry> items;
};
// One toolbar button; id 0 is a separator.
struct QBToolbarButton {
  int id = 0;
  std::string text;
};
// A shortcut for a command, in the portable key-sequence form ("Ctrl+Z").
struct QBAccelerator {
  int id = 0;
  std::string keys;
};
// What a resource id names besides its document string.
struct QBResourceSet {
  std::vector<QBMenuEntry> menu;
  std::vector<QBToolbarButton> toolbar;
  std::vector<QBAccelerator> accelerators;
};

// The main frame's commands that every document window's menus carry as well, so that they
// stay in reach whatever window is active (the program's frame handles them).
enum : int {
  QB_ID_SETTINGS = 10000,
  QB_ID_STAKEOUT_REPORT = 10010,
  QB_ID_FILE_REPORT = 10011,
  QB_ID_HALCYRA_TRANSFER = 10012,
  QB_ID_L1_CARD_READER = 10013,
  QB_ID_L1_DOWNLOAD = 10014,
  QB_ID_CLOSE_INSTRUMENT = 10015,
  QB_ID_OPEN_INSTRUMENT = 10016,
  QB_ID_VIEW_FILE_SYSTEM = 10017,
  QB_ID_FILE_DELETE = 10034,
  QB_ID_UPLOAD_DOWNLOAD = 10044,
  QB_ID_VIEW_TOOLBAR = 59392,
  QB_ID_VIEW_STATUS_BAR = 59393,
};

// The toolbar and the accelerators the document plug-ins share.
QUILLARY_API std::vector<QBToolbarButton> QBDocumentToolbar();
QUILLARY_API std::vector<QBAccelerator> QBDocumentAccelerators();

// What one document type puts into the menus every document window shares: File, Edit,
// View, Search, Format, the type's own menus, Reports, Window and Help.
struct QBDocumentMenus {
  // Edit's last group, below the row commands and a separator.
  std::vector<QBMenuEntry> edit;
  // Search's first group, above Find and a separator.
  std::vector<QBMenuEntry> searchFirst;
  // After Go To Line, as given.
  std::vector<QBMenuEntry> searchLast;
  // Format's first entries, above Font, as given.
  std::vector<QBMenuEntry> format;
  // The type's own menus (Convert), after Format.
  std::vector<QBMenuEntry> popups;
  // Buttons after the shared ones (a separator first) and further shortcuts.
  std::vector<QBToolbarButton> toolbar;
  std::vector<QBAccelerator> accelerators;
};
// The shared menus with the type's entries, the shared toolbar and the accelerators.
QUILLARY_API QBResourceSet QBDocumentResources(const QBDocumentMenus& menus);
// The shared popups one by one, for windows that take only some of them.
QUILLARY_API QBMenuEntry QBDocumentFileMenu();
// The instrument and outside-tool commands of a File menu, which the main frame's File menu
// holds as well.
QUILLARY_API std::vector<QBMenuEntry> QBInstrumentFileItems();
QUILLARY_API QBMenuEntry QBDocumentViewMenu();
QUILLARY_API QBMenuEntry QBDocumentReportsMenu();
QUILLARY_API std::vector<QBMenuEntry> QBDocumentWindowAndHelpMenus();

// The process's menu, toolbar and accelerator tables by resource id. Templates register
// theirs while they live; the program registers its main frame's.
class QUILLARY_API CQBResources {
public:
  static void Register(unsigned id, QBResourceSet resources);
  static void Unregister(unsigned id);
  // Null when nothing is registered under the id.
  static const QBResourceSet* Find(unsigned id);
};

class QUILLARY_API CQBDocument {
public:
  CQBDocument() = default;
  CQBDocument(const CQBDocument&) = delete;
  CQBDocument& operator=(const CQBDocument&) = delete;
  virtual ~CQBDocument();

  virtual const char* GetRuntimeClassName() const { return "CQBDocument"; }
  // Instrument paths ("COM...") are kept as given, title the document by the name after the
  // six-character port prefix and never enter the recent-file list; disk paths become
  // absolute and are titled by their file name.
  virtual void SetPathName(const std::string& path, bool addToRecentList = true);
  virtual bool OnNewDocument();
  virtual bool OnOpenDocument(const std::string& path);
  virtual bool OnSaveDocument(const std::string& path);
  virtual void DeleteContents() {}
  // Asked before the last window of a modified document closes: "Save changes to <title>?"
  // with Yes, No and Cancel. True when the document may close (saved, not modified, or No);
  // false keeps it open (Cancel, a failed save). A document without a path is saved through
  // the Save As handler; without one it stays open.
  virtual bool SaveModified();
  // The program's Save As (its file prompt, then the save); true when the document was saved.
  using SaveAsHandler = std::function<bool(CQBDocument&)>;
  static void SetSaveAsHandler(SaveAsHandler handler);
  virtual CQBGridCommands* GetCutCopyList() const { return m_pCutCopyList; }

  const std::string& GetPathName() const { return m_strPathName; }
  const std::string& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(const std::string& title) { m_strTitle = title; }
  bool IsModified() const { return m_bModified; }
  virtual void SetModifiedFlag(bool modified = true) { m_bModified = modified; }
  bool IsEmbedded() const { return m_bEmbedded; }
  CQBDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

  void AddView(CQBViewBase* view);
  void RemoveView(CQBViewBase* view);
  const std::vector<CQBViewBase*>& GetViews() const { return m_views; }

  CQBDataSource m_dataSource;

protected:
  // Set by the derived document to its class's shared cut/copy list.
  CQBGridCommands* m_pCutCopyList = nullptr;
  std::string m_strTitle;
  std::string m_strPathName;
  bool m_bModified = false;
  bool m_bEmbedded = false;

private:
  friend class CQBDocTemplate;
  CQBDocTemplate* m_pDocTemplate = nullptr;
  std::vector<CQBViewBase*> m_views;
};

// How well a template suits a path (the class library's numbering).
enum QBConfidence : int {
  QB_NO_ATTEMPT = 0,
  QB_MAYBE_ATTEMPT_FOREIGN = 1,
  QB_MAYBE_ATTEMPT_NATIVE = 2,
  QB_YES_ATTEMPT_FOREIGN = 3,
  QB_YES_ATTEMPT_NATIVE = 4,
  QB_YES_ALREADY_OPEN = 5,
};

// Parts of a document string, newline-separated in this order.
enum QBDocStringIndex : int {
  QB_DOC_WINDOW_TITLE = 0,
  QB_DOC_NAME = 1,
  QB_DOC_FILE_NEW_NAME = 2,
  QB_DOC_FILTER_NAME = 3,
  QB_DOC_FILTER_EXT = 4,
  QB_DOC_REG_FILE_TYPE_ID = 5,
  QB_DOC_REG_FILE_TYPE_NAME = 6,
};

// A multiple-document template with one file extension.
class QUILLARY_API CQBDocTemplate {
public:
  using DocumentFactory = std::function<std::unique_ptr<CQBDocument>()>;
  using ViewFactory = std::function<std::unique_ptr<CQBView>(CQBDocument*)>;

  CQBDocTemplate(unsigned resourceId, std::string docString, QBResourceSet resources,
                 DocumentFactory documents, ViewFactory views);
  CQBDocTemplate(const CQBDocTemplate&) = delete;
  CQBDocTemplate& operator=(const CQBDocTemplate&) = delete;
  virtual ~CQBDocTemplate();

  virtual const char* GetRuntimeClassName() const { return "CMultiDocTemplate"; }
  unsigned GetResourceId() const { return m_resourceId; }
  const std::string& GetDocumentString() const { return m_docString; }
  // The index-th part of the document string; false when it has none.
  virtual bool GetDocString(std::string& text, int index) const;
  virtual QBConfidence MatchDocType(const std::string& path, CQBDocument*& match) const;

  // A new document of this type, kept by the template; null when it could not be made.
  CQBDocument* CreateNewDocument();
  // A new untitled document (empty path) or the document read from path; null on failure
  // (the failed document is dropped).
  CQBDocument* OpenDocumentFile(const std::string& path);
  // A view of the document, made by the plug-in; null when it has no view class.
  std::unique_ptr<CQBView> CreateView(CQBDocument* document) const;
  void CloseDocument(CQBDocument* document);
  std::vector<CQBDocument*> GetDocuments() const;

private:
  unsigned m_resourceId;
  std::string m_docString;
  DocumentFactory m_documents;
  ViewFactory m_views;
  std::vector<std::unique_ptr<CQBDocument>> m_open;
};

// The template of two extensions: its filter extension reads ".raw;.job".
class QUILLARY_API CQBMultiDocTemplate : public CQBDocTemplate {
public:
  using CQBDocTemplate::CQBDocTemplate;
  const char* GetRuntimeClassName() const override { return "CQBMultiDocTemplate"; }
  // The filter extension comes as a filter pattern (".raw;*.job"); always true.
  bool GetDocString(std::string& text, int index) const override;
  QBConfidence MatchDocType(const std::string& path, CQBDocument*& match) const override;
};

// The template of one document class and its view class.
template <class Document, class View, class Template = CQBDocTemplate>
std::unique_ptr<CQBDocTemplate> QBMakeDocTemplate(unsigned resourceId, std::string docString,
                                                  QBResourceSet resources) {
  return std::make_unique<Template>(
      resourceId, std::move(docString), std::move(resources), [] { return std::make_unique<Document>(); },
      [](CQBDocument* document) { return std::make_unique<View>(document); });
}

// The last files opened, newest first.
class QUILLARY_API CQBRecentFileList {
public:
  explicit CQBRecentFileList(size_t size = 4) : m_size(size) {}
  void Add(const std::string& path);
  void Remove(size_t index);
  const std::vector<std::string>& GetFiles() const { return m_files; }
  void Clear() { m_files.clear(); }

private:
  size_t m_size;
  std::vector<std::string> m_files;
};

// The process's document templates and recent-file list. Plug-ins add their template from
// RegisterQBDocumentTemplate; the list must be emptied before a plug-in is unloaded.
class QUILLARY_API CQBTemplateList {
public:
  static CQBTemplateList& Instance();

  CQBDocTemplate* AddDocTemplate(std::unique_ptr<CQBDocTemplate> docTemplate);
  const std::vector<std::unique_ptr<CQBDocTemplate>>& GetTemplates() const { return m_templates; }
  void RemoveAll();
  CQBRecentFileList& GetRecentFileList() { return m_recent; }

private:
  CQBTemplateList() = default;
  std::vector<std::unique_ptr<CQBDocTemplate>> m_templates;
  CQBRecentFileList m_recent;
};
