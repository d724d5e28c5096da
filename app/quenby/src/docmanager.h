// The document manager of the program: instrument paths pass as typed, a file that no
// template claims as its own is offered in the "New File" chooser, and the file prompt is
// the instrument-aware file dialog with a filter made of every template.
#pragma once

#include <quillary/document.h>

#include <QDialog>
#include <QStringList>

#include <string>
#include <vector>

class CQBMDIFrameWnd;
class QListWidget;

// "New File": picks the template of a document.
class CNewFileDlg : public QDialog {
public:
  static constexpr int kDialogId = 30721;
  static constexpr int kListId = 100;

  explicit CNewFileDlg(const std::vector<CQBDocTemplate*>& templates, QWidget* parent = nullptr);
  // 1 OK (a template chosen, or the only one taken without showing), 2 Cancel, -1 no entries.
  int DoModal();
  CQBDocTemplate* GetChosen() const { return m_chosen; }
  QListWidget* List() const { return m_list; }
  void accept() override;

private:
  std::vector<CQBDocTemplate*> m_templates;
  QListWidget* m_list;
  CQBDocTemplate* m_chosen = nullptr;
};

// What the file prompt is given.
struct QBPromptSpec {
  std::string initialName;       // the proposed name without its folder
  std::string defaultExtension;  // with its point; empty for none
  std::string filter;            // "Area (*.are)|*.are|...|All Files (*.*)|*.*||"
  int filterCount = 0;           // the types before the all-files one
  int selectedFilter = 0;
};

class CQBDocManager {
public:
  explicit CQBDocManager(CQBMDIFrameWnd* frame = nullptr) : m_frame(frame) {}
  void SetFrame(CQBMDIFrameWnd* frame) { m_frame = frame; }
  CQBMDIFrameWnd* GetFrame() const { return m_frame; }

  std::vector<CQBDocTemplate*> Templates() const;
  // A name the user gave (the command line, File > Open) as the program opens it: a disk
  // name made whole against the current folder; an instrument path ("COM", the port number
  // and ":") as typed. So "combined.raw" in the current folder is a disk file.
  static std::string WholeDiskName(const std::string& name);
  // Opens (or activates) the document of `path`; null when nothing opened.
  CQBDocument* OpenDocumentFile(const std::string& path);
  // The file prompt; true on OK with the chosen path in `name`.
  bool DoPromptFileName(std::string& name, const std::string& title, unsigned long flags, bool open,
                        CQBDocTemplate* docTemplate);
  QBPromptSpec BuildPrompt(const std::string& name, CQBDocTemplate* docTemplate) const;

  // The class library's file commands.
  CQBDocument* OnFileNew();
  void OnFileOpen();
  bool DoSave(CQBDocument* document, bool saveAs);

private:
  void Show(CQBDocument* document);
  CQBMDIFrameWnd* m_frame;
};
