#pragma once
// The Open Instrument sheet without its window: the pages' values as the
// user edits them, their checks and messages, and what OK stores. The sheet
// hands nothing back but OK or Cancel; everything it settles goes into the
// application profile, section "QBInstrSettings" and the chosen model's
// section "QBInstrSettings\<model name>", and the pages find the current
// model through the stored "LastDeviceName".
//
// A page is created (initialised from the profile) when it is first shown
// and takes part in OK only from then on. The window binds to the model
// through the presenter the program installs; after each user action it
// shows the model's state again.

#include <string>
#include <vector>

#include "maundy.h"

class CVelSettings;

// The answers of a modal run.
enum : int { VEL_IDOK = 1, VEL_IDCANCEL = 2 };

class MAUNDY_API CInstrPage {
 public:
  explicit CInstrPage(CVelSettings& sheet) : m_sheet(sheet) {}
  virtual ~CInstrPage();
  CInstrPage(const CInstrPage&) = delete;
  CInstrPage& operator=(const CInstrPage&) = delete;

  virtual const char* Title() const = 0;
  bool IsCreated() const { return m_created; }
  // Shown for the first time: reads the profile.
  void Create();
  // The page window is gone (the page was removed from the sheet).
  void Destroy() { m_created = false; }
  // Leaving the page: false (after telling the user) when a value is refused.
  virtual bool OnKillActive() { return true; }
  // The page's part of OK: false keeps the sheet open.
  virtual bool OnOK() { return true; }

 protected:
  virtual void OnInitDialog() = 0;
  CVelSettings& m_sheet;

 private:
  bool m_created = false;
};

// "Instrument Selection": model, port, EOT character and time-out.
class MAUNDY_API CInstrSettings : public CInstrPage {
 public:
  struct Model {
    std::string name;
    int flag = 0;  // 1: the model cannot list its directory
  };
  explicit CInstrSettings(CVelSettings& sheet);
  const char* Title() const override { return "Instrument Selection"; }

  const std::vector<Model>& Models() const { return m_models; }
  const std::vector<std::string>& Ports() const { return m_ports; }
  // The model name of the selected position ("Velmora A10" while none).
  std::string ModelName() const;

  // The user's choices; the two edits as typed.
  void OnSelChangeModel(int position);
  void OnSelChangePort(int position);

  bool OnKillActive() override;
  bool OnOK() override;

  int m_model = 0;     // position in the model list
  int m_port = 0;      // position in the port list, -1 none
  std::string m_eot;   // 1 to 127
  std::string m_timeOut;  // seconds, 1 to 60

 protected:
  void OnInitDialog() override;

 private:
  void ShowModelValues(const std::string& section);
  std::vector<Model> m_models;
  std::vector<std::string> m_ports;
};

// "Communication Settings": port, baud rate, parity, data and stop bits.
class MAUNDY_API CCommSettings : public CInstrPage {
 public:
  explicit CCommSettings(CVelSettings& sheet);
  const char* Title() const override { return "Communication Settings"; }

  const std::vector<std::string>& Ports() const { return m_ports; }
  const std::vector<std::string>& BaudRates() const { return m_bauds; }
  const std::vector<std::string>& Parities() const { return m_parities; }

  void OnSelChangePort(int position);
  // Sets every value from a model section.
  void ShowModelValues(const std::string& section);

  bool OnOK() override;

  // List positions (-1 none) and radio indexes (0 "7"/"1", 1 "8"/"2", -1 none set).
  int m_port = 0, m_baud = 5, m_parity = 0, m_dataBits = 1, m_stopBits = 0;

 protected:
  void OnInitDialog() override;

 private:
  std::vector<std::string> m_ports, m_bauds, m_parities;
};

// "Instrument Directory": the file names the user types for a model that
// cannot list its directory.
class MAUNDY_API CInstrDir : public CInstrPage {
 public:
  explicit CInstrDir(CVelSettings& sheet) : CInstrPage(sheet) {}
  const char* Title() const override { return "Instrument Directory"; }

  // Add (button or Return): the typed name, with the file type's extension
  // when it has no three-character one, is selected when already listed
  // (in any letter case), else added in sorted place and the edit cleared.
  void OnAdd();
  // Remove: deletes the selected entry.
  void OnRemove();

  bool OnOK() override;

  static constexpr std::size_t kNameLimit = 17;
  std::string m_name;             // edit, at most kNameLimit characters
  int m_fileType = 0;             // 0 ARE, 1 JOB
  std::vector<std::string> m_files;
  int m_selection = -1;

 protected:
  void OnInitDialog() override;
};

class CVelSettings;
// Shows the sheet modally on the model; answers VEL_IDOK or VEL_IDCANCEL.
using VelSettingsPresenter = int (*)(CVelSettings& sheet);

class MAUNDY_API CVelSettings {
 public:
  CVelSettings();
  ~CVelSettings();
  CVelSettings(const CVelSettings&) = delete;
  CVelSettings& operator=(const CVelSettings&) = delete;

  const std::string& Caption() const { return m_caption; }

  // Shows the first page, then lets the presenter run the sheet. Without a
  // presenter the sheet cannot be shown: cancelled.
  int DoModal();
  // Shows the first page (DoModal does it; tests without a window call it).
  void Begin();

  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CInstrPage& GetPage(int index) { return *m_pages.at(static_cast<std::size_t>(index)); }
  int GetActiveIndex() const { return m_active; }
  // The user picks a page: the active one is left first; false when it refused.
  bool SetActivePage(int index);
  // Creates a page that has not been shown yet, without leaving the active one.
  void EnsureCreated(CInstrPage& page);
  // OK: true when every created page agreed and the profile holds the settings.
  bool OnOK();

  void AddDirPage();
  void RemoveDirPage();
  bool HasDirPage() const { return m_pages.size() > 2; }

  CInstrSettings m_instrSettings;
  CCommSettings m_commSettings;
  CInstrDir m_instrDir;

  // The window the program shows the sheet in; null: none.
  static void SetPresenter(VelSettingsPresenter presenter);

 private:
  std::string m_caption;
  std::vector<CInstrPage*> m_pages;
  int m_active = 0;
};
