/*
 * Runs the settings sheet for choosing an instrument: two fixed pages, plus a directory page for
 * models flagged 1 in the model list. Values live in the profile, in one section per model, and in
 * the pages' members while the sheet is open. DoModal creates the active page and hands the sheet
 * to the presenter; other pages are created when first needed, which loads their values. OnOK
 * saves page by page in index order, and the first page must come first because it writes the
 * model name from which the others derive their section.
 */
#include "maundy/vel_settings.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "maundy/strings.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

constexpr const char* kSection = "QBInstrSettings";
constexpr const char* kDefaultModel = "Velmora A10";

std::atomic<VelSettingsPresenter> g_presenter{nullptr};

std::string ModelSection(const std::string& model) { return std::string(kSection) + "\\" + model; }

// The section of the model the profile names.
std::string StoredModelSection() {
  // Read anew on each call, so a model just chosen on the first page takes effect at once.
  std::string model = platform::GetAppProfileString(kSection, "LastDeviceName");
  if (model.empty()) model = kDefaultModel;
  return ModelSection(model);
}

// A list position read from the profile; -1 (nothing selected) outside the list.
int Position(const std::string& section, const char* key, int def, std::size_t count) {
  const int value = platform::GetAppProfileInt(section, key, def);
  return value >= 0 && static_cast<std::size_t>(value) < count ? value : -1;
}

int Radio(const std::string& section, const char* key, int def) {
  const int value = platform::GetAppProfileInt(section, key, def);
  return value == 0 || value == 1 ? value : -1;
}

bool InList(int position, std::size_t count) { return position >= 0 && static_cast<std::size_t>(position) < count; }

// An edit's integer as the class library reads it: blanks, a sign, digits, blanks.
bool ParseInt(const std::string& text, int& value) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t digits = i;
  long n = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // Digits beyond the cap are skipped, not refused: the largest n still multiplied is 99999999,
    // so the result stays below 1000000000 and fits an int.
    if (n < 100000000) n = n * 10 + (text[i] - '0');
    ++i;
  }
  if (i == digits) return false;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i != text.size()) return false;
  value = static_cast<int>(negative ? -n : n);
  return true;
}

// Checks one integer edit and tells the user what to mend.
bool CheckInt(const std::string& text, int low, int high) {
  int value = 0;
  if (!ParseInt(text, value)) {
    platform::ShowMessage("Please enter an integer.", platform::MessageButtons::Ok, platform::MessageIcon::Warning);
    return false;
  }
  if (value < low || value > high) {
    // The text has at most 60 characters, with two 11-character numbers, so it fits.
    char message[80];
    std::snprintf(message, sizeof message, "Please enter an integer between %d and %d.", low, high);
    platform::ShowMessage(message, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
    return false;
  }
  return true;
}

int IntOf(const std::string& text, int def) {
  int value = def;
  return ParseInt(text, value) ? value : def;
}

}  // namespace

CInstrPage::~CInstrPage() = default;

void CInstrPage::Create() {
  m_created = true;
  OnInitDialog();
}

// Instrument Selection

CInstrSettings::CInstrSettings(CVelSettings& sheet) : CInstrPage(sheet) {
  for (const std::string& entry : MaundyList(IDS_MODEL_LIST)) {
    Model model;
    const auto bar = entry.find('|');
    model.name = entry.substr(0, bar);
    if (bar != std::string::npos) model.flag = std::atoi(entry.c_str() + bar + 1);
    m_models.push_back(std::move(model));
  }
  m_ports = MaundyList(IDS_PORT_LIST);
}

std::string CInstrSettings::ModelName() const {
  return InList(m_model, m_models.size()) ? m_models[static_cast<std::size_t>(m_model)].name : kDefaultModel;
}

void CInstrSettings::ShowModelValues(const std::string& section) {
  m_port = Position(section, "Port", 0, m_ports.size());
  m_timeOut = std::to_string(platform::GetAppProfileInt(section, "TimeOut", 5));
  m_eot = std::to_string(platform::GetAppProfileInt(section, "EOT", 62));
}

void CInstrSettings::OnInitDialog() {
  const int stored = platform::GetAppProfileInt(kSection, "LastDeviceIndex", -1);
  // No model chosen yet, or one the list does not hold: the first row.
  m_model = InList(stored, m_models.size()) ? stored : 0;
  // The position was just forced into range, with row 0 as the fallback, so the model list must
  // not be empty.
  if (m_models[static_cast<std::size_t>(m_model)].flag == 1) m_sheet.AddDirPage();
  ShowModelValues(ModelSection(ModelName()));
}

void CInstrSettings::OnSelChangeModel(int position) {
  if (!InList(position, m_models.size())) return;
  m_model = position;
  const std::string name = ModelName();
  // Kept even when the sheet is cancelled later.
  platform::WriteAppProfileInt(kSection, "LastDeviceIndex", position);
  // Written before the communication page is touched: if EnsureCreated has to create it, its
  // OnInitDialog finds the section through this name.
  platform::WriteAppProfileString(kSection, "LastDeviceName", name);
  // Taken off even when the new model needs it too, as RemoveDirPage also calls Destroy on the
  // page and its names belong to one model.
  m_sheet.RemoveDirPage();
  if (m_models[static_cast<std::size_t>(position)].flag == 1) m_sheet.AddDirPage();
  const std::string section = ModelSection(name);
  ShowModelValues(section);
  m_sheet.EnsureCreated(m_sheet.m_commSettings);
  m_sheet.m_commSettings.ShowModelValues(section);
}

void CInstrSettings::OnSelChangePort(int position) {
  m_port = position;
  // Created first, because a later OnInitDialog would load the stored port over the one set here.
  // The member is then set directly: if each page called the other's handler, the two would
  // recurse without end.
  m_sheet.EnsureCreated(m_sheet.m_commSettings);
  m_sheet.m_commSettings.m_port = position;
}

bool CInstrSettings::OnKillActive() { return CheckInt(m_eot, 1, 127) && CheckInt(m_timeOut, 1, 60); }

bool CInstrSettings::OnOK() {
  if (m_sheet.HasDirPage()) {
    // With a directory page, OK from another page only moves there and refuses, so saving takes
    // another OK. Activating the page also loads m_files, which is tested next.
    if (m_sheet.GetActiveIndex() != 2) {
      m_sheet.SetActivePage(2);
      return false;
    }
    if (m_sheet.m_instrDir.m_files.empty()) {
      platform::ShowMessage(MaundyString(IDS_NO_DIRECTORY), platform::MessageButtons::Ok,
                            platform::MessageIcon::Warning);
      return false;
    }
  }
  const std::string name = ModelName();
  platform::WriteAppProfileInt(kSection, "LastDeviceIndex", m_model);
  platform::WriteAppProfileString(kSection, "LastDeviceName", name);
  const std::string section = ModelSection(name);
  platform::WriteAppProfileInt(section, "Port", m_port);
  platform::WriteAppProfileInt(section, "TimeOut", IntOf(m_timeOut, 5));
  platform::WriteAppProfileInt(section, "EOT", IntOf(m_eot, 62));
  return true;
}

// Communication Settings

CCommSettings::CCommSettings(CVelSettings& sheet)
    : CInstrPage(sheet),
      m_ports(MaundyList(IDS_PORT_LIST)),
      m_bauds(MaundyList(IDS_BAUD_LIST)),
      m_parities(MaundyList(IDS_PARITY_LIST)) {}

void CCommSettings::ShowModelValues(const std::string& section) {
  m_port = Position(section, "Port", 0, m_ports.size());
  // Position 5 is 9600 in the baud list, so an unset profile gives COM1, 9600, no parity, 8 data
  // bits and 1 stop bit.
  m_baud = Position(section, "BaudRate", 5, m_bauds.size());
  m_parity = Position(section, "Parity", 0, m_parities.size());
  m_dataBits = Radio(section, "DataBits", 1);
  m_stopBits = Radio(section, "StopBits", 0);
}

void CCommSettings::OnInitDialog() { ShowModelValues(StoredModelSection()); }

void CCommSettings::OnSelChangePort(int position) {
  m_port = position;
  m_sheet.EnsureCreated(m_sheet.m_instrSettings);
  m_sheet.m_instrSettings.m_port = position;
}

// The port is not saved here: CInstrSettings::OnOK writes it, and the two port handlers keep both
// pages at the same position. Every way out returns true, so a missing selection only leaves the
// stored CommSettingString as it was.
bool CCommSettings::OnOK() {
  const std::string section = StoredModelSection();
  platform::WriteAppProfileInt(section, "BaudRate", m_baud);
  platform::WriteAppProfileInt(section, "Parity", m_parity);
  // A group with neither button set ends the page's part here.
  platform::WriteAppProfileInt(section, "DataBits", m_dataBits);
  if (m_dataBits < 0) return true;
  platform::WriteAppProfileInt(section, "StopBits", m_stopBits);
  if (m_stopBits < 0) return true;
  // A list without a selection gives no settings text.
  if (!InList(m_port, m_ports.size()) || !InList(m_baud, m_bauds.size()) || !InList(m_parity, m_parities.size()))
    return true;
  std::string text = m_ports[static_cast<std::size_t>(m_port)] + ";" + m_bauds[static_cast<std::size_t>(m_baud)] + ";";
  const std::string& parity = m_parities[static_cast<std::size_t>(m_parity)];
  // Positions 0, 5 and 0 with data bits 1 and stop bits 0 give "COM1;9600;N;8;1;XON".
  text += parity.substr(0, 1) + ";" + (m_dataBits == 0 ? "7" : "8") + ";" + (m_stopBits == 0 ? "1" : "2") + ";XON";
  platform::WriteAppProfileString(section, "CommSettingString", text);
  return true;
}

// Instrument Directory

void CInstrDir::OnInitDialog() {
  m_name.clear();
  m_fileType = 0;
  m_selection = -1;
  m_files.clear();
  const std::string stored = platform::GetAppProfileString(StoredModelSection(), "InstrFileNames");
  std::size_t pos = 0;
  for (;;) {
    const auto semi = stored.find(';', pos);
    if (semi == std::string::npos) break;
    m_files.push_back(stored.substr(pos, semi - pos));
    pos = semi + 1;
  }
}

void CInstrDir::OnAdd() {
  std::string name = m_name.substr(0, kNameLimit);
  if (name.empty()) return;
  // ";" ends an entry of the stored list: such a name would come back as two.
  for (char c : name)
    if (c == ';' || static_cast<unsigned char>(c) < 32) return;
  // A dot four places from the end counts as an extension: "ROAD.job" stays, "ROAD" becomes
  // "ROAD.are" or, with file type 1, "ROAD.job".
  if (!(name.size() >= 4 && name[name.size() - 4] == '.')) name += m_fileType == 1 ? ".job" : ".are";
  for (std::size_t i = 0; i < m_files.size(); ++i)
    if (platform::EqualsNoCase(m_files[i], name)) {
      m_selection = static_cast<int>(i);
      return;
    }
  std::size_t at = 0;
  const std::string key = platform::FoldedKey(name);
  while (at < m_files.size() && platform::FoldedKey(m_files[at]) <= key) ++at;
  // Goes in after the entries whose key is not greater, which keeps a sorted list sorted.
  m_files.insert(m_files.begin() + static_cast<std::ptrdiff_t>(at), name);
  // Keeps the same file selected: with 2 selected and an insert at 1 it becomes 3, while -1 is
  // below any position and stays.
  if (m_selection >= static_cast<int>(at)) ++m_selection;
  m_name.clear();
}

void CInstrDir::OnRemove() {
  if (!InList(m_selection, m_files.size())) return;
  m_files.erase(m_files.begin() + m_selection);
  m_selection = -1;
}

bool CInstrDir::OnOK() {
  std::string text;
  for (const std::string& file : m_files) text += file + ";";
  platform::WriteAppProfileString(StoredModelSection(), "InstrFileNames", text);
  return true;
}

// The sheet

CVelSettings::CVelSettings()
    : m_instrSettings(*this),
      m_commSettings(*this),
      m_instrDir(*this),
      m_caption(MaundyString(IDS_OPEN_INSTRUMENT)),
      m_pages{&m_instrSettings, &m_commSettings} {}

CVelSettings::~CVelSettings() = default;

void CVelSettings::SetPresenter(VelSettingsPresenter presenter) { g_presenter = presenter; }

void CVelSettings::Begin() { EnsureCreated(*m_pages[static_cast<std::size_t>(m_active)]); }

int CVelSettings::DoModal() {
  // Loaded once, so the pointer tested is the one called; without a presenter the sheet counts as
  // cancelled.
  const VelSettingsPresenter presenter = g_presenter.load();
  if (!presenter) return VEL_IDCANCEL;
  Begin();
  return presenter(*this) == VEL_IDOK ? VEL_IDOK : VEL_IDCANCEL;
}

void CVelSettings::EnsureCreated(CInstrPage& page) {
  if (!page.IsCreated()) page.Create();
}

bool CVelSettings::SetActivePage(int index) {
  if (index < 0 || index >= GetPageCount()) return false;
  if (index == m_active) return true;
  // The page being left must accept its edits before m_active moves, so a refusal leaves the user
  // on that page.
  if (!m_pages[static_cast<std::size_t>(m_active)]->OnKillActive()) return false;
  m_active = index;
  EnsureCreated(*m_pages[static_cast<std::size_t>(index)]);
  return true;
}

// Only the active page is checked, as the others were checked when they were left. Pages not yet
// created are skipped and their stored values stay. Among the pages' own OnOK only the first
// page's can refuse, and it does so before writing anything.
bool CVelSettings::OnOK() {
  if (!m_pages[static_cast<std::size_t>(m_active)]->OnKillActive()) return false;
  for (std::size_t i = 0; i < m_pages.size(); ++i)
    if (m_pages[i]->IsCreated() && !m_pages[i]->OnOK()) return false;
  return true;
}

void CVelSettings::AddDirPage() {
  // Index 2 is the directory page or nothing; CInstrSettings::OnOK and RemoveDirPage count on
  // that.
  if (m_pages.size() < 3) m_pages.push_back(&m_instrDir);
}

void CVelSettings::RemoveDirPage() {
  if (m_pages.size() <= 2) return;
  // Moved before the pop, or m_active would point past the end of m_pages.
  if (m_active == 2) m_active = 0;
  m_pages.pop_back();
  m_instrDir.Destroy();
}
