#pragma once
// The driver of the main total stations (models 0 to 2): the base line
// protocol with a wake-up exchange, the files these instruments always hold
// (P.pco and 0.uds to 19.uds) and Trackel file sets. A set is kept on the
// instrument as NAME.are and NAME#1.are to NAME#7.are and shown as one
// NAME.tkl whose local file holds the members one after another.

#include <string>
#include <vector>

#include "maundy/instr_driver.h"

class MAUNDY_API CStationDriver : public CInstrDriver {
 public:
  CStationDriver();
  ~CStationDriver() override;

  int CopyFileList(std::vector<std::string>& out) override;
  int Download(std::string localPath, std::string name) override;
  int Upload(std::string localPath, std::string name) override;
  int Delete(std::string name) override;
  int Connect() override;
  int IsValidFilename(int mode, std::string name) override;
  int ReadDirectory() override;
  int CheckConnectReply(std::string reply) override;

  // The members of the Trackel set `name` belongs to, each followed by ";",
  // or empty when the set is not complete (members 1 to 3 present). With
  // grouping on only area names are examined, and a complete set's name
  // becomes NAME.tkl.
  std::string GroupTrackelSet(std::string& name, bool group);
  // A new empty file in the temporary folder, named with `prefix`.
  std::string MakeTempFileName(const char* prefix);

  const std::vector<std::string>& DisplayList() const { return m_displayList; }

 private:
  std::vector<std::string> m_displayList;
};
