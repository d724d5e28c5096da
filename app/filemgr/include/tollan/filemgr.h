#pragma once
// The file and instrument manager: the one place through which the program
// reaches files on disk and in the instruments open on COM1 to COM4.
//
// Instrument paths are "COM", the port number, ":" and, from the seventh
// character on, the file name ("COM2:\SURVEY1.JOB"); "COM2:" names the
// instrument itself. Disk paths use "/".
//
// Failures are shown by the instrument layer; callers see 1 or 0.

#include <memory>
#include <string>

#include "tollan.h"

class CMaundy;
class CQBTreeOps;

class TOLLAN_API CTollan {
 public:
  // Operations of the tree on the selected file.
  enum FileOPCode { FILE_DELETE = 0, FILE_COPY = 1, FILE_CUT = 2 };

  CTollan();
  virtual ~CTollan();
  CTollan(const CTollan&) = delete;
  CTollan& operator=(const CTollan&) = delete;

  // The one object, set by the constructor (null once it is gone).
  static CTollan* m_fileMgr;
  static CTollan& fileMgr() { return *m_fileMgr; }

  // Opens an instrument (the user picks model and port in the sheet); the
  // model name is copied into `name` (cut to `size` with its terminator)
  // when size is not zero. 1 opened.
  int OpenInstrument(char* name, int size);
  // Port 1 to 4, or -1 for the instrument selected in the tree.
  void CloseInstrument(int port);
  int AnyOpenedInstruments() const;
  int InstrumentFileExist(const std::string& path);
  int InstrumentPathExist(const std::string& path) const;
  static int IsInstrumentPath(const std::string& path);

  // A replaced disk file keeps its permissions; a new one gets the source's, or with
  // `fromTemporary` (the source is a temporary file of the program) 0666 less the umask.
  int CopyFile(const std::string& source, const std::string& destination, int refresh, int fromTemporary = 0);
  // Why the last disk copy failed: the file and the system's error text (empty after a
  // copy that worked, and for instrument copies, whose drivers tell their own).
  const std::string& GetCopyError() const { return m_copyError; }
  // 1 when the last copy that failed showed the user a message of its own (an instrument's
  // driver says why its transfer failed).
  int WasCopyFailureTold() const { return m_copyTold ? 1 : 0; }
  // After a copy onto an instrument that failed, when the instrument's file of that name had
  // been deleted for it first: "AREA1.ARE is no longer on the instrument" ("may no longer be"
  // when the deletion went unanswered). Empty otherwise.
  const std::string& GetLostFile() const { return m_lostFile; }
  int DeleteFile(const std::string& path, int prompt);
  // 1 when the two paths name one file: the same disk file, or the same
  // port and name ignoring case.
  static int IsSameFile(const std::string& a, const std::string& b);

  std::string GetOpenedDeviceName(int port) const;
  // The instrument's file names, each preceded by "\n".
  std::string GetDeviceFileList(int port);

  void CutCopySelectedFile(FileOPCode op);
  void PasteToSelectedLoc();
  int IsFileSelected() const;
  int CanPaste() const;

  // A new empty file with a unique name in the temporary folder.
  static std::string GetTempPathName(const std::string& prefix);

  void SetSupportDocExt(const std::string& extensions);
  const std::string& GetSupportDocExt() const { return m_docExtensions; }
  int IsDocumentSupported(const std::string& name) const;
  int IsInstrFileViewable(const std::string& name) const;

  void RefreshTreeView();
  void CheckFileExtension(int flag, int refresh);
  void SetInstrumentFileFilter(int bits);
  int GetInstrumentFileFilter() const { return m_instrumentFilter; }
  int IsCheckFileExtension() const { return m_checkExtension; }

  int DoesFileExist(const std::string& path);
  int GetCurrentSelectedDir(int size, char* buffer);
  void RegisterTreeView(CQBTreeOps* tree) { m_tree = tree; }
  CQBTreeOps* GetTreeView() const { return m_tree; }

  // The port number after "COM" and its ":"; the slot is the number minus 1
  // (-1 when the path has none). 1 parsed.
  static int GetComId(const std::string& path, int& slot);
  // The name as the instrument keeps it: before the last "." upper-cased,
  // from it lower-cased ("COM1:\survey1.JOB" -> "COM1:\SURVEY1.job").
  static std::string InstrumentForm(const std::string& path);

 protected:
  // The facade object of a new instrument.
  virtual std::unique_ptr<CMaundy> CreateMaundy();

  static int IsValidComId(int slot) { return slot >= 0 && slot <= 3 ? 1 : 0; }
  // 1 when the name can be written to an instrument; a name holding ";" or a control
  // character is refused with a message.
  static int IsListableInstrumentName(const std::string& name);
  int IsInstrumentOpen(int slot) const;
  int DeleteInstrumentFile(int slot, const std::string& name);
  int WriteInstrumentFile(int slot, const std::string& local, const std::string& name);

 private:
  // The work of CopyFile, which counts the messages it shows.
  int Copy(const std::string& source, const std::string& destination, int refresh, int fromTemporary);
  int CopyDiskFile(const std::string& source, const std::string& destination, int fromTemporary);

  CMaundy* m_instruments[4] = {nullptr, nullptr, nullptr, nullptr};
  CQBTreeOps* m_tree = nullptr;
  std::string m_docExtensions;
  int m_checkExtension = 1;
  int m_instrumentFilter = 15;
  std::string m_copyError;
  bool m_copyTold = false;
  std::string m_lostFile;
};

// The tree as the file manager tells it about instruments, marks and
// refreshes: the tree window when there is one (it passes each call to its
// model), else the window-less tree itself.
class TOLLAN_API CQBTreeOps {
 public:
  virtual ~CQBTreeOps();
  // Publishes port n; with refresh, re-reads "Data Collectors".
  virtual void NewInstrument(int n, int refresh) = 0;
  virtual void CloseInstrument(int n) = 0;
  virtual int GetSelectedInstrument() = 0;
  virtual void ActOnSelectedItem(CTollan::FileOPCode op) = 0;
  virtual void PasteToHighLightedLoc() = 0;
  virtual int IsHighLightedItemFile() const = 0;
  virtual int IsPasteOperable() const = 0;
  virtual void RefreshInstrumentView() = 0;
  virtual void RefreshFolder(const std::string& path) = 0;
  virtual void RefreshDiskFileSystem() = 0;
  virtual int GetSelectedDir(int size, char* buffer) const = 0;
};
