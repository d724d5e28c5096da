#pragma once
// The drivers of the further models: the A40 and the old A30 total
// stations, the memory-card reader and the data collectors. Each is the
// base line protocol with its own wake-up, file-name rules and listing.

#include <string>

#include "maundy/instr_driver.h"

// Velmora A40: wakes as the main stations do and lists the instrument's
// area and job files and the sequence files 0.uds to 19.uds; no point-code
// file, no Trackel sets.
class MAUNDY_API CStationA40Driver : public CInstrDriver {
 public:
  CStationA40Driver();
  ~CStationA40Driver() override;

  int Connect() override;
  int IsValidFilename(int mode, std::string name) override;
  int ReadDirectory() override;
  int CheckConnectReply(std::string reply) override;
};

// Velmora A30(old): cannot list its directory; its files are the names the
// user typed ("InstrFileNames" of the current model's section). Read-only.
class MAUNDY_API COldStationDriver : public CInstrDriver {
 public:
  COldStationDriver();
  ~COldStationDriver() override;

  int Connect() override;
  int IsValidFilename(int mode, std::string name) override;
  int ReadDirectory() override;
  int CheckConnectReply(std::string reply) override;
};

// The memory-card reader: woken by a line break of 3.4 to 3.5 seconds,
// answers "30.5", two characters and the end mark; takes area, job and
// alignment files and is sent no name lines.
class MAUNDY_API CCardReaderDriver : public CInstrDriver {
 public:
  CCardReaderDriver();
  ~CCardReaderDriver() override;

  int Connect() override;
  int IsValidFilename(int mode, std::string name) override;
  int ReadDirectory() override;
  int CheckConnectReply(std::string reply) override;
};

// Tessary B20: the base transfers, the listing plus 0.uds to 19.uds.
class MAUNDY_API CCollectorB20Driver : public CInstrDriver {
 public:
  CCollectorB20Driver();
  ~CCollectorB20Driver() override;

  int Connect() override;
  int IsValidFilename(int mode, std::string name) override;
  int ReadDirectory() override;
  int CheckConnectReply(std::string reply) override;
};

// Tessary B25 and B30: collectors that cannot list their directory. Their
// files are the typed list of the current model's section, which uploads
// and deletes keep up to date. They stay silent on the first wake-up and
// answer "OF=0" with the end mark; nothing is answered after an upload or
// a delete, and downloads are stored as received.
class MAUNDY_API CCollectorDriver : public CInstrDriver {
 public:
  CCollectorDriver();
  ~CCollectorDriver() override;

  int Download(std::string localPath, std::string name) override;
  int Upload(std::string localPath, std::string name) override;
  int Delete(std::string name) override;
  int Connect() override;
  int IsValidFilename(int mode, std::string name) override;
  int ReadDirectory() override;
  int CheckConnectReply(std::string reply) override;
  long QueryFreeMemory() override;
  void OnTransferDone(int kind, std::string name) override;
};
