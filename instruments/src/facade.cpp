/*
 * Runs one instrument session, from the settings sheet to closing the port, on top of a driver
 * object. Open has to succeed before the file operations can work: the sheet leaves its choices in
 * the application profile, and CreateInstr and LoadSetup read the model and the line settings back
 * from there. Without a driver the file operations answer 0. WriteFile and IsValidFilename bring
 * names to the instrument's letter case, while ReadFile and DeleteFile pass them on unchanged.
 */
#include "maundy/facade.h"

#include <cstdlib>

#include "maundy/model_drivers.h"
#include "maundy/station_driver.h"
#include "maundy/strings.h"
#include "maundy/vel_settings.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

constexpr const char* kSection = "QBInstrSettings";

// The wait cursor from construction to destruction.
class WaitCursor {
 public:
  WaitCursor() { platform::Messages().WaitCursor(true); }
  ~WaitCursor() { platform::Messages().WaitCursor(false); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

std::string Upper(const std::string& text) { return platform::FoldedKey(text); }

// The driver of row `index` of the model table; null when the row has none.
std::unique_ptr<CInstrDriver> CreateModelDriver(int index) {
  // The numbers must match the row order of the model table, because the stored index alone
  // selects the driver; rows 0 to 2 share one class, as do 7 and 8.
  switch (index) {
    case 0:
    case 1:
    case 2: return std::make_unique<CStationDriver>();
    case 3: return std::make_unique<CStationA40Driver>();
    case 4: return std::make_unique<COldStationDriver>();
    case 5: return std::make_unique<CCardReaderDriver>();
    case 6: return std::make_unique<CCollectorB20Driver>();
    case 7:
    case 8: return std::make_unique<CCollectorDriver>();
    default: return nullptr;
  }
}

}  // namespace

CMaundy::CMaundy() = default;

CMaundy::~CMaundy() = default;

int CMaundy::OnSettings() {
  CVelSettings sheet;
  return sheet.DoModal() == VEL_IDOK ? 0 : -1;
}

int CMaundy::CreateInstr() {
  // The driver's constructor reads the profile too, so the sheet must have stored its choices
  // before this runs.
  const int index = platform::GetAppProfileInt(kSection, "LastDeviceIndex", 0);
  m_driver = CreateModelDriver(index);
  SetAbbrInstrName(index);
  return m_driver ? 1 : 0;
}

void CMaundy::SetAbbrInstrName(int index) {
  const std::vector<std::string> names = MaundyList(IDS_SHORT_NAMES);
  m_instrName = index >= 0 && static_cast<std::size_t>(index) < names.size() ? names[static_cast<std::size_t>(index)]
                                                                              : std::string{};
}

int CMaundy::LoadSetup(std::string& settings) {
  const std::string section = std::string(kSection) + "\\" + platform::GetAppProfileString(kSection, "LastDeviceName");
  settings = platform::GetAppProfileString(section, "CommSettingString", "COM1;9600;N;8;1;XON");
  bool first = true;
  // The first ";" ends the port name and becomes ":", the later ones become ",": COM2;9600;N;8;1
  // turns into COM2:9600,N,8,1.
  for (char& c : settings)
    if (c == ';') {
      c = first ? ':' : ',';
      first = false;
    }
  return 1;
}

int CMaundy::Open() {
  if (OnSettings() != 0) return -1;
  // The sheet shows its own cursor; the wait cursor covers the serial work.
  const WaitCursor wait;
  if (!CreateInstr()) {
    // A model without a driver opens nothing.
    MaundyMessage(IDS_OPEN_PORT_FAILED);
    return -1;
  }
  std::string settings;
  LoadSetup(settings);
  if (!m_driver->OpenPort(settings.c_str()) && !m_driver->OpenPort(settings.c_str())) {
    MaundyMessage(IDS_OPEN_PORT_FAILED);
    return -1;
  }
  if (!m_driver->Connect()) {
    // Esc during the first listing stops the opening without a second try.
    const bool cancelled = m_driver->WasCancelled();
    if (cancelled || !m_driver->Connect()) {
      m_driver->ClosePort();
      if (!cancelled) MaundyMessage(IDS_CONNECT_FAILED);
      return -1;
    }
  }
  // Skips the three letters of the port name; for COM2:9600,N,8,1 atoi reads 2 and stops at the
  // colon.
  return settings.size() > 3 ? std::atoi(settings.c_str() + 3) : 0;
}

int CMaundy::Close() {
  if (!m_driver) return 0;
  // On failure the driver is kept, so Close can be called again.
  if (!m_driver->ClosePort()) {
    MaundyMessage(IDS_CLOSE_PORT_FAILED);
    return 0;
  }
  m_driver.reset();
  return 1;
}

int CMaundy::GetFileList(std::vector<std::string>& list) {
  if (!m_driver) return 0;
  if (!m_driver->CopyFileList(list)) {
    MaundyMessage(IDS_FILE_LIST_FAILED);
    return 0;
  }
  return 1;
}

int CMaundy::ReadFile(std::string localPath, std::string name) {
  return m_driver ? m_driver->Download(std::move(localPath), std::move(name)) : 0;
}

int CMaundy::WriteFile(std::string localPath, std::string name) {
  m_lostOnWrite = 0;
  if (!m_driver) return 0;
  // NAME.ext: the name upper-cased, the extension lower-cased.
  const auto dot = name.rfind('.');
  std::string extension;
  // A dot in first place does not start an extension. Site1.ARE becomes SITE1.are, and Site1
  // becomes SITE1. with a closing dot.
  if (dot != std::string::npos && dot != 0) {
    extension = platform::ToLowerAscii(name.substr(dot + 1));
    name = Upper(name.substr(0, dot)) + "." + extension;
  } else {
    name = Upper(name) + ".";
  }
  // The instrument keeps one file of a name: an old one goes first.
  const bool replacing = (extension == "are" || extension == "job") && IsValidFilename(2, name);
  // The upload goes ahead even when the deletion fails; this result then only decides between 1
  // and 2 below.
  const int deleted = replacing ? DeleteFile(name) : 0;
  const int uploaded = m_driver->Upload(std::move(localPath), std::move(name));
  if (!uploaded && replacing)
    m_lostOnWrite = deleted ? 1 : 2;
  return uploaded;
}

int CMaundy::DeleteFile(std::string name) { return m_driver && m_driver->Delete(std::move(name)) ? 1 : 0; }

int CMaundy::IsValidFilename(int mode, std::string name) {
  if (!m_driver) return 0;
  // NAME.are: the last three characters lower-cased, the rest upper-cased.
  const std::size_t split = name.size() >= 3 ? name.size() - 3 : 0;
  // No dot is looked for: Site1.ARE splits after six characters into SITE1. and are, and a name
  // under three characters is lower-cased whole.
  name = Upper(name.substr(0, split)) + platform::ToLowerAscii(name.substr(split));
  return m_driver->IsValidFilename(mode, std::move(name)) == 0 ? 1 : 0;
}

std::string CMaundy::GetInstrName() { return m_instrName; }

// data() of an empty vector need not be null, so the empty case is answered explicitly.
void* const* CMaundy::GetImageList() { return m_icons.empty() ? nullptr : m_icons.data(); }

// Without a driver the answer is 1, not writable.
int CMaundy::IsWritable(std::string name) { return m_driver ? m_driver->CheckWritable(Upper(name)) : 1; }
