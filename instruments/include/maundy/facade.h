#pragma once
// The instrument facade: one object per open instrument on one serial port.
// Open shows the Open Instrument sheet, creates the chosen model's driver,
// opens the port and connects; the file operations go to the driver with
// the instrument file names normalised on the way. Failures are shown to
// the user here or by the driver; callers see 1 or 0 (Open: the port
// number, or -1).

#include <memory>
#include <string>
#include <vector>

#include "maundy.h"
#include "maundy/instr_driver.h"

class MAUNDY_API CMaundy {
 public:
  CMaundy();
  virtual ~CMaundy();
  CMaundy(const CMaundy&) = delete;
  CMaundy& operator=(const CMaundy&) = delete;

  // The number after "COM" of the port opened (1 to 4); -1 when the sheet
  // was cancelled or the port or the instrument could not be reached.
  int Open();
  int Close();
  int GetFileList(std::vector<std::string>& list);
  int ReadFile(std::string localPath, std::string name);
  int WriteFile(std::string localPath, std::string name);
  // After a WriteFile that answered 0: 1 when the instrument's file of that name had been
  // deleted for it before the upload failed, 2 when that deletion went unanswered (the file
  // may be gone), 0 when the file was not touched.
  int GetLostOnWrite() const { return m_lostOnWrite; }
  int DeleteFile(std::string name);
  // mode 0 reading, 1 writing, 2 exists; 1 valid, 0 not.
  int IsValidFilename(int mode, std::string name);
  std::string GetInstrName();
  // The icon list's storage; it is never filled (null).
  void* const* GetImageList();

 protected:
  // The sheet: 0 on OK, -1 otherwise.
  int OnSettings();
  // 1 when the driver of the stored model was created.
  int CreateInstr();
  // The stored line settings in the port's form ("COM1:9600,N,8,1,XON"); 1.
  int LoadSetup(std::string& settings);
  void SetAbbrInstrName(int index);
  // The driver's CheckWritable of the upper-cased name: 0 writable.
  int IsWritable(std::string name);

  std::string m_instrName;
  std::unique_ptr<CInstrDriver> m_driver;
  std::vector<void*> m_icons;
  int m_lostOnWrite = 0;
};
