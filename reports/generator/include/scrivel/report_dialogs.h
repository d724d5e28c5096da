#pragma once
// The File Report and Stakeout Report dialogs without their windows: the file names
// of a report as the user gives them, the Browse buttons and the OK check. The
// program installs a presenter that shows each dialog modally on its model; after
// every user action the window shows the model's state again.

#include <scrivel/export.h>

#include <string>

// The answers of a modal run.
enum : int { QB_IDOK = 1, QB_IDCANCEL = 2 };

class CFileReportDlg;
class CStakeoutReportDlg;
// Shows the dialog modally on the model; answers QB_IDOK or QB_IDCANCEL.
using FileReportPresenter = int (*)(CFileReportDlg& dialog);
using StakeoutReportPresenter = int (*)(CStakeoutReportDlg& dialog);

// Texts shared by both dialogs.
inline constexpr const char* kReportBrowseText = "Browse...";
inline constexpr const char* kReportOkText = "OK";
inline constexpr const char* kReportCancelText = "Cancel";

class SCRIVEL_API CFileReportDlg {
 public:
  enum { IDD = 6000 };
  // Control ids.
  enum { IDC_SOURCE = 1003, IDC_TEMPLATE = 1005, IDC_BROWSE_SOURCE = 1001, IDC_BROWSE_TEMPLATE = 1002 };
  static constexpr const char* kCaption = "OV Fenwray File Report";
  static constexpr const char* kSourceLabel = "&Source filename:";
  static constexpr const char* kTemplateLabel = "&Report template:";
  static constexpr const char* kSourceFilter =
      "RAW Files (*.raw)|*.raw|Area Files (*.are)|*.are|XYZ Files (*.xyz)|*.xyz||";
  static constexpr const char* kSourceTitle = "Select Source File";
  static constexpr const char* kTemplateFilter = "QBR Files (*.qbr)|*.qbr||";
  static constexpr const char* kTemplateTitle = "Select Template File";

  // The source starts empty, the template with the remembered one (dropped first when
  // its file is gone), the extension empty.
  CFileReportDlg();

  // Lets the presenter run the dialog; cancelled when none is installed.
  int DoModal();

  // The edit fields as the user types them.
  void SetSource(const std::string& path) { m_source = path; }
  void SetTemplate(const std::string& path) { m_template = path; }
  const std::string& GetSource() const { return m_source; }
  const std::string& GetTemplate() const { return m_template; }
  // The extension of the source, without the point; set by OK from the source's name.
  const std::string& GetExtension() const { return m_extension; }

  // Browse for the source and for the template; true when a file was chosen. The
  // template's dialog starts in the folder of the template given, else in the install
  // folder with the shipped templates.
  bool OnBrowseSource();
  bool OnBrowseTemplate();
  // OK: true when the dialog may close: a source that is a RAW, area or XYZ file and a
  // template file. An empty field keeps it open without a message; a missing file or a
  // source of another type is told, naming the path.
  bool OnOK();

  // The template path remembered for the rest of the process: the last one browsed for
  // or given at OK.
  static std::string GetRememberedTemplate();
  static void SetPresenter(FileReportPresenter presenter);

 private:
  std::string m_source;
  std::string m_template;
  std::string m_extension;
};

class SCRIVEL_API CStakeoutReportDlg {
 public:
  enum { IDD = 6001 };
  enum {
    IDC_AREA = 1006,
    IDC_JOB = 1007,
    IDC_COMMENT = 1010,
    IDC_BROWSE_AREA = 1008,
    IDC_BROWSE_JOB = 1009
  };
  static constexpr const char* kCaption = "OV Fenwray Stakeout Report";
  static constexpr const char* kAreaLabel = "&Design area file:";
  static constexpr const char* kJobLabel = "&Staking job file:";
  static constexpr const char* kCommentLabel = "&Comment Text:";
  static constexpr const char* kAreaFilter = "Area Files (*.are)|*.are||";
  static constexpr const char* kAreaTitle = "Select Area File";
  static constexpr const char* kJobFilter = "JOB Files (*.job)|*.job||";
  static constexpr const char* kJobTitle = "Select Job File";
  static constexpr const char* kTemplateName = "StakeoutTemplate.qbr";

  CStakeoutReportDlg() = default;

  int DoModal();

  void SetArea(const std::string& path) { m_area = path; }
  void SetJob(const std::string& path) { m_job = path; }
  void SetComment(const std::string& text) { m_comment = text; }
  const std::string& GetArea() const { return m_area; }
  const std::string& GetJob() const { return m_job; }
  const std::string& GetComment() const { return m_comment; }
  // Set by OK: the install folder and "StakeoutTemplate.qbr".
  const std::string& GetTemplate() const { return m_template; }

  bool OnBrowseArea();
  bool OnBrowseJob();
  // OK: true when the dialog may close (an area file and a JOB file given, install folder
  // known). An empty field keeps it open without a message; a missing file or one of
  // another type is told, naming the path.
  bool OnOK();

  static void SetPresenter(StakeoutReportPresenter presenter);

 private:
  std::string m_area;
  std::string m_job;
  std::string m_comment;
  std::string m_template;
};
