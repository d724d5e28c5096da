// The File Transfer dialog's model: copies many files between a source and a target,
// each a disk folder or an open instrument ("COM" port ":"), with the settings kept in the
// profile section "TransFiles".
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

class CTollan;

class CFileTransferDlg {
public:
  enum { IDD = 507 };
  enum {
    IDC_FILES = 1001, IDC_SELECT_ALL = 1002, IDC_UNSELECT_ALL = 1003, IDC_TARGET = 1004, IDC_BROWSE_TARGET = 1005,
    IDC_RENAME = 1006, IDC_OVERWRITE = 1007, IDC_PROMPT = 1008, IDC_SOURCE = 1009, IDC_BROWSE_SOURCE = 1010,
    IDC_ARE = 1011, IDC_JOB = 1012, IDC_UDS = 1013, IDC_PCO = 1014, IDC_ABORT_TEXT = 1015, IDC_ALN = 1016,
    IDC_TKL = 1017, IDC_SWAP = 1018
  };
  static constexpr const char* kCaption = "File Transfer";
  static constexpr const char* kSection = "TransFiles";         // 507
  static constexpr const char* kListFilters = "ListFilters";    // 508
  static constexpr const char* kOption = "Option";              // 509
  static constexpr const char* kOutputDir = "OutPutDir";        // 510
  static constexpr const char* kSourceDir = "SourceDir";        // 513
  static constexpr const char* kSourcePrompt = "Select a Source Folder or Instrument.";        // 511
  static constexpr const char* kTargetPrompt = "Select a Destination Folder or Instrument.";  // 512
  static constexpr const char* kRemaining = "Do you want to transfer %d remaining files?";    // 514
  static constexpr const char* kFailed = "An error occured during transfer.\nDo you want to continue?";  // 515
  static constexpr const char* kAbortText = "Click Cancel To Abort File Transfer";

  // The type boxes in the order Are, Job, Uds, Pco, Aln, Tkl.
  enum Type { ARE, JOB, UDS, PCO, ALN, TKL, kTypes };
  static constexpr std::array<const char*, kTypes> kExtensions = {".ARE", ".JOB", ".UDS", ".PCO", ".ALN", ".TKL"};

  enum Option { RENAME = 0, OVERWRITE = 1, PROMPT = 2 };
  enum Result { COPIED = 0, RENAME_CANCELLED = 1, COPY_FAILED = 2 };

  struct Entry {
    std::string name;
    bool selected = false;
  };

  explicit CFileTransferDlg(CTollan* files = nullptr);

  // Reads the nine profile values (a location that no longer exists becomes the current
  // directory) and fills the list from the source.
  void OnInitDialog();
  // Writes the nine profile values.
  void SaveSettings() const;
  void FillFileList(const std::string& location);

  void OnSourceChanged(const std::string& source);
  void SetTarget(const std::string& target) { m_target = target; }
  void OnTypeChanged(Type type, bool listed);
  void SetOption(int option) { m_option = option; }
  void OnSelectAll();
  void OnUnselectAll();
  void Select(const std::string& name, bool selected);
  void OnSwap();

  // Transfer: saves the settings and copies the selected entries, last to first. The
  // dialog stays open.
  void OnTransfer();
  void TransferSelectedFiles();
  int TransferFile(const std::string& name);
  // Cancel: true when the dialog may close; while a transfer runs it only stops it before
  // its next file.
  bool OnCancel();

  // Called before each file (the view lets Cancel through and keeps the screen current).
  void SetPump(std::function<void()> pump) { m_pump = std::move(pump); }
  // The save dialog of a new name: true with the chosen path.
  void SetAskName(std::function<bool(const std::string& initial, std::string& chosen)> ask) {
    m_askName = std::move(ask);
  }

  const std::string& GetSource() const { return m_source; }
  const std::string& GetTarget() const { return m_target; }
  int GetOption() const { return m_option; }
  bool IsListed(Type type) const { return m_types[type]; }
  const std::vector<Entry>& GetEntries() const { return m_entries; }
  bool IsTransferring() const { return m_transferring; }
  // Joins a location and a name: "\" on an instrument, "/" on disk.
  static std::string Join(const std::string& location, const std::string& name);

private:
  bool DefaultAskName(const std::string& initial, std::string& chosen) const;

  CTollan* m_files;
  std::string m_source;
  std::string m_target;
  std::array<bool, kTypes> m_types{};
  int m_option = PROMPT;
  std::vector<Entry> m_entries;
  bool m_transferring = false;
  std::function<void()> m_pump;
  std::function<bool(const std::string&, std::string&)> m_askName;
};
