/*
 * Keeps the file tree as items owned by their parents, reads a folder or instrument when it is
 * expanded, and carries out copy, cut, paste, drop and rename on files. Calls from a window change
 * the selection or act on it, file work goes through CTollan::m_fileMgr, and results return
 * through the listener. Paste and drop share DoTransfer. The copy or cut mark is held as kind and
 * path, not as a pointer, because a re-read destroys the child items and makes new ones. OnCreate
 * comes first: it registers the model, deletes old port keys and builds the roots.
 */
#include "tollan/tree.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "quarne.h"

namespace {

// This text is also how Fill and DataCollectors recognise the root, whose path is empty.
constexpr const char* kDataCollectors = "Data Collectors";
constexpr const char* kOnlyFiles = "Cut/Copy/Delete are only operable on files!";
constexpr const char* kNoInstrument = "No Instrument Is Selected!";

// Counting starts at 1, which leaves 0 free to mean "no item" in DragData and DragHandle.
std::atomic<std::uint32_t> g_nextId{1};

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  // An empty HOME counts as unset, and the user database is asked instead. When that fails too the
  // result is empty and OnFill leaves out the home root.
  if (home && *home) return home;
  const passwd* pw = ::getpwuid(::getuid());
  return pw && pw->pw_dir ? pw->pw_dir : std::string{};
}

// A disk folder and a name in it.
std::string Join(const std::string& folder, const std::string& name) {
  // A folder that already ends in "/" gets no second one: "/" and "etc" give "/etc".
  return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool EndsWithNoCase(const std::string& text, std::string_view tail) {
  // The length is tested first, because the subtraction would otherwise wrap round and substr
  // would throw.
  return text.size() >= tail.size() && platform::EqualsNoCase(std::string_view(text).substr(text.size() - tail.size()), tail);
}

// Port n of an instrument path ("COM2:..." -> 2), or 0.
int PortOf(const std::string& path) {
  // Turns the slot of GetComId back into a port number; a path that does not parse gives 0, which
  // the file manager refuses as a port.
  int slot = -1;
  return CTollan::IsInstrumentPath(path) && CTollan::GetComId(path, slot) ? slot + 1 : 0;
}

// The user's own folder for the list files in the temporary folder: made
// with mode 0700, and used only when it is a real folder of this user that
// nobody else may enter.
std::string ListFolder() {
  const std::string folder = Join(platform::TempFolder(), "QBCom-" + std::to_string(::getuid()));
  // From the second call on the folder is normally there, so EEXIST goes on to the checks below.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st {};
  // lstat judges a symbolic link as a link, so one under this name is refused even when it points
  // to a proper folder.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 077) != 0)
    return {};
  return folder;
}

}  // namespace

// The parent is a plain back pointer; ownership runs downward through m_children. A pointer to an
// item therefore holds only until its parent is filled again or the item is removed.
CQBTreeItem::CQBTreeItem(CQBTreeItem* parent, int kind, std::string path, std::string text)
    : m_id(g_nextId++), m_parent(parent), m_kind(kind), m_path(std::move(path)), m_text(std::move(text)) {}

CQBTreeItem::~CQBTreeItem() = default;

CQBTreeListener::~CQBTreeListener() = default;

CQBTreeModel::CQBTreeModel() = default;

CQBTreeModel::~CQBTreeModel() {
  // Withdraws only its own registration, so a window that has registered in place of its model
  // stays registered.
  if (CTollan::m_fileMgr && CTollan::m_fileMgr->GetTreeView() == this) CTollan::m_fileMgr->RegisterTreeView(nullptr);
}

int CQBTreeModel::OnCreate() {
  // This puts the model in place of a tree registered before, so a window that wants to receive
  // the file manager's calls has to register after OnCreate.
  if (CTollan::m_fileMgr) CTollan::m_fileMgr->RegisterTreeView(this);
  for (int n = 1; n <= 4; ++n) DeleteRegistryKey(InstrumentKey(n));
  OnFill();
  return 0;
}

CQBTreeItem* CQBTreeModel::AddItem(CQBTreeItem* parent, int kind, std::string path, std::string text) {
  auto item = std::make_unique<CQBTreeItem>(parent, kind, std::move(path), std::move(text));
  // A re-read makes a new object for a cut file; comparing kind and path with the mark gives it
  // back its cut look.
  item->m_cut = m_pending == CTollan::FILE_CUT && item->IsFile() && kind == m_markKind &&
                platform::EqualsNoCase(item->m_path, m_markPath);
  // Taken before the move below empties the unique_ptr. The listener is not told here: callers
  // send one notice when their items are in place.
  CQBTreeItem* raw = item.get();
  (parent ? parent->m_children : m_roots).push_back(std::move(item));
  return raw;
}

void CQBTreeModel::OnFill() {
  // Cleared before the roots are destroyed, as it would otherwise point at a dead item. The mark
  // is held by path and survives.
  m_selected = nullptr;
  m_roots.clear();
  const std::string home = HomeFolder();
  // A home folder of "/" would only repeat the root added next.
  if (!home.empty() && home != "/") AddItem(nullptr, tagID::OBJ_DISK_FOLDER, home, home);
  AddItem(nullptr, tagID::OBJ_DISK_FOLDER, "/", "/");
  AddItem(nullptr, tagID::OBJ_NONE, {}, kDataCollectors);
  // The roots are still without children at this point; Expand reads them on demand.
  if (m_listener) m_listener->TreeReset();
}

namespace {

// Names in the order a surveyor reads them: without regard to case, and a run of digits by
// its number, so that 2.JOB comes before 10.JOB (equal numbers: the shorter run first).
bool NameBefore(const std::string& left, const std::string& right) {
  // Folding both names up front makes case irrelevant in the rest of the comparison.
  const std::string a = platform::FoldedKey(left);
  const std::string b = platform::FoldedKey(right);
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && digit(a[ei])) ++ei;
      while (ej < b.size() && digit(b[ej])) ++ej;
      // Leading zeros are skipped but the last digit is kept, so "000" is compared as "0" and not
      // as an empty run.
      std::size_t si = i, sj = j;
      while (si + 1 < ei && a[si] == '0') ++si;
      while (sj + 1 < ej && b[sj] == '0') ++sj;
      // Without leading zeros the longer run is the larger number: "2" has one digit and comes
      // before "10" with two. Nothing is converted, so long runs cannot overflow.
      if (ei - si != ej - sj) return ei - si < ej - sj;
      // For runs of equal length, character order is number order.
      if (const int c = a.compare(si, ei - si, b, sj, ej - sj); c != 0) return c < 0;
      // Equal numbers are told apart by their zeros, so "7" comes before "007"; with equal runs
      // the comparison goes on behind them.
      if (ei - i != ej - j) return ei - i < ej - j;
      i = ei;
      j = ej;
      continue;
    }
    // Compared unsigned, so bytes from 128 up sort after the ASCII characters whether or not char
    // is signed.
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  // One name has run out: the shorter remainder comes first. Equal names give false, as a sort
  // comparison must.
  return a.size() - i < b.size() - j;
}

}  // namespace

void CQBTreeModel::SortChildren(std::vector<std::unique_ptr<CQBTreeItem>>& children) {
  // Folders come before files, and each group is ordered by path. The children of one item share
  // the part in front of the name, so the name decides.
  std::stable_sort(children.begin(), children.end(), [](const auto& a, const auto& b) {
    if (a->IsFolder() != b->IsFolder() && a->Kind() != tagID::OBJ_NONE && b->Kind() != tagID::OBJ_NONE)
      return a->IsFolder();
    if (a->Kind() == tagID::OBJ_NONE || b->Kind() == tagID::OBJ_NONE) return false;
    return NameBefore(a->Path(), b->Path());
  });
}

void CQBTreeModel::ForgetSelectionWithin(CQBTreeItem* item) {
  // Walks up from the selection, so it costs no more than the depth of the tree. It has to run
  // while the item still exists.
  for (CQBTreeItem* p = m_selected; p; p = p->m_parent)
    if (p == item) {
      m_selected = nullptr;
      return;
    }
}

void CQBTreeModel::Fill(CQBTreeItem* item) {
  // The selection is a bare pointer, so it must be dropped before the children are destroyed. A
  // selection on the item itself stays.
  for (const auto& child : item->m_children) ForgetSelectionWithin(child.get());
  item->m_children.clear();
  // May be null: disk folders are then listed without the document filter and no instruments
  // appear.
  CTollan* files = CTollan::m_fileMgr;
  if (item->Kind() == tagID::OBJ_DISK_FOLDER) {
    std::error_code ec;
    std::filesystem::directory_iterator it(item->Path(), std::filesystem::directory_options::skip_permission_denied,
                                           ec);
    // The error-code forms keep a folder that cannot be read from throwing; what was gathered
    // before the error stays in the list.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.empty() || name[0] == '.') continue;  // hidden
      std::error_code kindError;
      // Links are followed, so a link to a folder appears as a folder. Folders are not put to the
      // extension filter, which applies to files alone.
      if (it->is_directory(kindError))
        AddItem(item, tagID::OBJ_DISK_FOLDER, Join(item->Path(), name), name);
      else if (!files || files->IsDocumentSupported(name))
        AddItem(item, tagID::OBJ_DISK_FILE, Join(item->Path(), name), name);
    }
  } else if (item->Kind() == tagID::OBJ_NONE && item->Text() == kDataCollectors && !item->m_parent) {
    for (int n = 1; files && n <= 4; ++n) {
      const std::string model = files->GetOpenedDeviceName(n);
      if (model.empty()) continue;
      // The path is "COM2:" without a backslash, the form that PortOf, CloseInstrument and
      // RefreshFolder work with; file items add "\" and the name.
      AddItem(item, tagID::OBJ_INSTRUMENT, "COM" + std::to_string(n) + ":",
              model + " (COM" + std::to_string(n) + ":)");
    }
  } else if (item->Kind() == tagID::OBJ_INSTRUMENT && files) {
    const std::string list = files->GetDeviceFileList(PortOf(item->Path()));
    std::size_t start = 0;
    while (start < list.size()) {
      // start rests on the line break before a name, so the search begins one further on. For
      // "\nA.JOB\nB.ARE" the first pass finds 6 and takes five characters from 1; the second ends
      // at 12 and takes five from 7.
      auto end = list.find('\n', start + 1);
      if (end == std::string::npos) end = list.size();
      const std::string name = list.substr(start + 1, end - start - 1);
      start = end;
      // An instrument file has to pass both the document extensions and the instrument filter.
      if (name.empty() || !files->IsDocumentSupported(name) || !files->IsInstrFileViewable(name)) continue;
      AddItem(item, tagID::OBJ_INSTR_FILE, item->Path() + "\\" + name, name);
    }
  }
  SortChildren(item->m_children);
}

CQBTreeItem* CQBTreeModel::Find(std::uint32_t id) const {
  std::vector<CQBTreeItem*> all;
  // Collapsed branches are searched too. Null means that the item has been removed or replaced
  // since its handle was handed out, which OnDrop relies on.
  Collect(m_roots, false, all);
  for (CQBTreeItem* item : all)
    if (item->Id() == id) return item;
  return nullptr;
}

CQBTreeItem* CQBTreeModel::FindPath(int kind, const std::string& path) const {
  std::vector<CQBTreeItem*> all;
  Collect(m_roots, false, all);
  // One disk file can have two items, under the home root and under "/"; the first in tree order
  // is the one returned.
  for (CQBTreeItem* item : all)
    if (item->Kind() == kind && platform::EqualsNoCase(item->Path(), path)) return item;
  return nullptr;
}

CQBTreeItem* CQBTreeModel::DataCollectors() const {
  for (const auto& root : m_roots)
    if (root->Kind() == tagID::OBJ_NONE && platform::EqualsNoCase(root->Text(), kDataCollectors)) return root.get();
  return nullptr;
}

void CQBTreeModel::Collect(const std::vector<std::unique_ptr<CQBTreeItem>>& items, bool visibleOnly,
                           std::vector<CQBTreeItem*>& out) {
  for (const auto& item : items) {
    out.push_back(item.get());
    // Collapse keeps the children in memory, so visibleOnly must pass over them here. A parent is
    // put in front of its children, the order RefreshDiskFileSystem depends on.
    if (!visibleOnly || item->m_expanded) Collect(item->m_children, visibleOnly, out);
  }
}

void CQBTreeModel::Select(CQBTreeItem* item) {
  // Null clears the selection, without a notice to the listener.
  m_selected = item;
  if (m_listener && item) m_listener->ItemSelected(item);
}

void CQBTreeModel::Expand(CQBTreeItem* item) {
  if (!item || item->IsFile()) return;
  // Destroys the earlier children, so pointers to them or to anything below them must not be used
  // after this call.
  Fill(item);
  // Set before the notice, so the listener sees the new children and the expanded state together.
  item->m_expanded = true;
  if (m_listener) m_listener->ChildrenReset(item);
}

void CQBTreeModel::Collapse(CQBTreeItem* item) {
  if (!item || !item->m_expanded) return;
  item->m_expanded = false;
  if (m_listener) m_listener->ItemChanged(item);
}

// Refreshing is the same as expanding, so a collapsed item is open afterwards.
void CQBTreeModel::QBRefreshItem(CQBTreeItem* item) { Expand(item); }

void CQBTreeModel::RemoveItem(CQBTreeItem* item) {
  if (!item) return;
  // The selection is dropped and the listener told while the item still lives; the erase below
  // destroys it with its whole branch. The file on disk or instrument is not touched.
  ForgetSelectionWithin(item);
  if (m_listener) m_listener->ItemRemoved(item);
  auto& siblings = item->m_parent ? item->m_parent->m_children : m_roots;
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [item](const auto& p) { return p.get() == item; }),
                 siblings.end());
}

// Publication of the open instruments.

std::string CQBTreeModel::InstrumentKey(int n) {
  return platform::AppRegistryKey("OpenedVelDev") + "\\Com" + std::to_string(n);
}

std::string CQBTreeModel::ListFilePath(int n) {
  const std::string folder = ListFolder();
  // Empty when the private folder cannot be used; NewInstrument then writes no list file but still
  // stores the key.
  return folder.empty() ? std::string{} : Join(folder, "QBCom" + std::to_string(n) + "File.txt");
}

void CQBTreeModel::NewInstrument(int n, int refresh) {
  const std::string file = ListFilePath(n);
  std::string list = CTollan::m_fileMgr ? CTollan::m_fileMgr->GetDeviceFileList(n) : std::string{};
  std::string text;
  for (char c : list) {
    // The list gets line ends of two characters: "\nA.JOB" is written as "\r\nA.JOB".
    if (c == '\n') text += '\r';
    text += c;
  }
  // Written before the key that names it, so that a reader coming from the key does not run ahead
  // of the list. Mode 0600 keeps it to this user.
  if (!file.empty()) platform::ReplaceFile(file, text, nullptr, 0600);
  const std::string key = InstrumentKey(n);
  const std::string model = CTollan::m_fileMgr ? CTollan::m_fileMgr->GetOpenedDeviceName(n) : std::string{};
  const std::string port = "COM" + std::to_string(n) + ":";
  const std::string fileName = "FILE";
  const std::string pathName = "PATH";
  // The null name stores the display text, such as "model (COM2:)", under an empty value name;
  // FILE and PATH go beside it.
  SaveToRegistry(key, nullptr, model + " (" + port + ")");
  SaveToRegistry(key, &fileName, file);
  SaveToRegistry(key, &pathName, port);
  // Re-reading "Data Collectors" makes new, collapsed instrument items. The file manager therefore
  // asks for it when a port is opened and passes 0 after uploads and deletions.
  if (refresh) {
    CQBTreeItem* collectors = DataCollectors();
    if (collectors) QBRefreshItem(collectors);
  }
}

void CQBTreeModel::CloseInstrument(int n) {
  // The key goes even when the tree has no item for the port; FindPath then gives null, which
  // RemoveItem accepts.
  DeleteRegistryKey(InstrumentKey(n));
  // The closed instrument's own item goes, wherever the selection is.
  RemoveItem(FindPath(tagID::OBJ_INSTRUMENT, "COM" + std::to_string(n) + ":"));
}

int CQBTreeModel::GetSelectedInstrument() {
  // With nothing selected the answer is a silent -1; another kind of item brings a message first.
  // The file manager's CloseInstrument then closes nothing.
  if (!m_selected) return -1;
  if (m_selected->Kind() != tagID::OBJ_INSTRUMENT) {
    platform::ShowMessage(kNoInstrument);
    return -1;
  }
  return PortOf(m_selected->Path());
}

int CQBTreeModel::SaveToRegistry(const std::string& key, const std::string* name, const std::string& text) {
  return platform::RegistryStore::Current().SetString(key, name ? *name : std::string{}, text) ? 1 : 0;
}

int CQBTreeModel::DeleteRegistryKey(const std::string& key) {
  // A key without a backslash has no parent above it and is refused, so a call with a bare name
  // cannot delete a top-level branch.
  if (key.find('\\') == std::string::npos) return 0;
  return platform::RegistryStore::Current().DeleteKey(key) ? 1 : 0;
}

int CQBTreeModel::QBGetPathFromIDList(const CQBTreeItem* item, std::string& path) {
  // Cleared first, so a null item leaves no path from an earlier call behind.
  path.clear();
  if (!item) return tagID::OBJ_NONE;
  path = item->Path();
  return item->Kind();
}

std::string CQBTreeModel::GetFullFolderText(const CQBTreeItem* item) {
  std::string text;
  // Joined from the item upward without separators: "b" in "a" in "/" gives "ba/".
  // RefreshDiskFileSystem uses it to recognise items after a rebuild, when pointers and handles
  // have changed.
  for (; item; item = item->Parent()) text += item->Text();
  return text;
}

// Copy, cut, delete and paste.

void CQBTreeModel::ClearMark() {
  if (!m_markPath.empty()) {
    // The item is looked up while the mark's fields still hold its path. It may be gone by now;
    // then only the fields are reset.
    CQBTreeItem* marked = FindPath(m_markKind, m_markPath);
    if (marked && marked->m_cut) {
      marked->m_cut = false;
      if (m_listener) m_listener->ItemChanged(marked);
    }
  }
  m_markKind = 0;
  m_markPath.clear();
  m_pending = 0;
}

void CQBTreeModel::ActOnSelectedItem(CTollan::FileOPCode op) {
  // Each new operation ends the earlier mark, a delete and a refused one on a folder included.
  ClearMark();
  m_pending = op;
  CQBTreeItem* item = m_selected;
  if (!item) return;
  if (item->IsFolder()) {
    m_pending = 0;
    platform::ShowMessage(kOnlyFiles);
    return;
  }
  if (op == CTollan::FILE_COPY || op == CTollan::FILE_CUT) {
    m_markKind = item->Kind();
    m_markPath = item->Path();
    // Cutting changes only the look of the item; the file stays where it is until a paste has
    // copied it.
    if (op == CTollan::FILE_CUT) {
      item->m_cut = true;
      if (m_listener) m_listener->ItemChanged(item);
    }
    return;
  }
  // A delete is finished within this call, so nothing stays pending. The item goes only when the
  // file manager reports success, so it remains after a No to the prompt.
  m_pending = 0;
  if (CTollan::m_fileMgr && CTollan::m_fileMgr->DeleteFile(item->Path(), 1)) RemoveItem(item);
}

int CQBTreeModel::IsHighLightedItemFile() const { return m_selected && m_selected->IsFile() ? 1 : 0; }

int CQBTreeModel::IsPasteOperable() const {
  // Tests only for a mark and a target that can hold files; whether the source can still be read
  // shows at the paste.
  return !m_markPath.empty() && m_selected &&
                 (m_selected->Kind() == tagID::OBJ_INSTRUMENT || m_selected->Kind() == tagID::OBJ_DISK_FOLDER)
             ? 1
             : 0;
}

void CQBTreeModel::PasteToHighLightedLoc() {
  if (m_markPath.empty() || !m_selected) return;
  CQBTreeItem* target = m_selected;
  // The mark is copied to locals, because its fields are cleared below while source is still
  // needed.
  const int sourceKind = m_markKind;
  const std::string source = m_markPath;
  std::string destination;
  const Transfer result = DoTransfer(sourceKind, source, target->Kind(), target->Path(), destination);
  // Pasting into the file's own folder ends quietly and keeps the mark. A cut file is thus not
  // deleted when no copy was made.
  if (result == Transfer::Same) return;
  if (result == Transfer::Failed) {
    char text[1100];
    std::snprintf(text, sizeof text, "Could not transfer %s to %s", source.c_str(), target->Path().c_str());
    platform::ShowMessage(text);
    return;
  }
  if (m_pending == CTollan::FILE_CUT) {
    // Runs only after a successful copy and without a prompt, for disk and instrument sources
    // alike.
    if (CTollan::m_fileMgr) CTollan::m_fileMgr->DeleteFile(source, 0);
    CQBTreeItem* marked = FindPath(sourceKind, source);
    // A cut can be pasted once. After a copy the mark stays and the file can be pasted again
    // elsewhere.
    m_markKind = 0;
    m_markPath.clear();
    m_pending = 0;
    if (marked && marked != target) RemoveItem(marked);
  }
  // The target is re-read only while it is still the selection, which also shows that the pointer
  // is still good.
  if (m_selected == target) QBRefreshItem(target);
}

int CQBTreeModel::TransferFiles(const CQBTreeItem* source, const CQBTreeItem* target) {
  if (!source || !target) return 0;
  return TransferFiles(source->Kind(), source->Path(), target->Kind(), target->Path());
}

int CQBTreeModel::TransferFiles(int sourceKind, const std::string& source, int targetKind, const std::string& target) {
  std::string destination;
  // A transfer onto the file itself counts as 0, the same as a failure.
  return DoTransfer(sourceKind, source, targetKind, target, destination) == Transfer::Copied ? 1 : 0;
}

CQBTreeModel::Transfer CQBTreeModel::DoTransfer(int sourceKind, const std::string& source, int targetKind,
                                                const std::string& target, std::string& destination) {
  CTollan* files = CTollan::m_fileMgr;
  if (!files || source.empty()) return Transfer::Failed;
  if (targetKind != tagID::OBJ_INSTRUMENT && targetKind != tagID::OBJ_DISK_FOLDER) return Transfer::Failed;
  if (sourceKind != tagID::OBJ_INSTR_FILE && sourceKind != tagID::OBJ_DISK_FILE) return Transfer::Failed;
  // The separator follows the kind of source, because "\" is an ordinary character in a disk
  // file's name.
  const auto sep = source.find_last_of(sourceKind == tagID::OBJ_INSTR_FILE ? '\\' : '/');
  const std::string name = sep == std::string::npos ? source : source.substr(sep + 1);
  destination = targetKind == tagID::OBJ_INSTRUMENT ? target + "\\" + name : Join(target, name);
  // A file pasted into its own folder would be copied onto itself.
  if (CTollan::IsSameFile(source, destination)) return Transfer::Same;
  // Asked after the test for the same file, which would otherwise be offered for replacement by
  // itself.
  if (files->DoesFileExist(destination) &&
      platform::ShowMessage(destination + " already exists.\nDo you want to replace it?",
                            platform::MessageButtons::YesNo,
                            platform::MessageIcon::Question) != platform::MessageResult::Yes)
    return Transfer::Failed;
  // Only a .JOB coming from an instrument to disk takes this way; everything else is copied
  // directly at the end.
  if (sourceKind == tagID::OBJ_INSTR_FILE && targetKind == tagID::OBJ_DISK_FOLDER &&
      EndsWithNoCase(destination, ".JOB")) {
    // The JOB comes into a file beside the destination and replaces it only once its RAW
    // file has been made: a JOB the converter refuses leaves the old JOB and RAW whole.
    const std::string temporary = platform::MakeTempFile(target, ".job-");
    if (temporary.empty()) return Transfer::Failed;
    // No refresh is asked for: paste and drop re-read the target themselves once both the JOB and
    // the RAW are in place.
    if (!files->CopyFile(source, temporary, 0)) {
      ::unlink(temporary.c_str());
      return Transfer::Failed;
    }
    // Takes off the four characters of the extension in whatever case they came: "/d/S1.job" gives
    // "/d/S1.raw".
    const std::string raw = destination.substr(0, destination.size() - 4) + ".raw";
    // Both settings are read at each transfer, so a change applies from the next one; 1 and 5 hold
    // when they are absent.
    const int header = platform::GetAppProfileInt("QuenbySettings\\JobFileDL", "DisplayRawFile", 1);
    const int separator = platform::GetAppProfileInt("QuenbySettings\\JobFileDL", "ActivityLabelSeparator", 5);
    int badLine = -1;
    char badText[260] = {};
    if (!Quarne(temporary.c_str(), raw.c_str(), header, separator, &badLine, sizeof badText, badText) ||
        !platform::InstallFile(temporary, destination)) {
      ::unlink(temporary.c_str());
      return Transfer::Failed;
    }
    return Transfer::Copied;
  }
  if (!files->CopyFile(source, destination, 0)) return Transfer::Failed;
  // Published by this model itself, so the list is renewed even when another tree, or none, is
  // registered with the file manager.
  if (targetKind == tagID::OBJ_INSTRUMENT) NewInstrument(PortOf(target), 0);
  return Transfer::Copied;
}

// Refreshing.

void CQBTreeModel::RefreshInstrumentView() {
  CQBTreeItem* collectors = DataCollectors();
  if (!collectors) return;
  // Filling an instrument replaces its files but not the instrument item, so the gathered pointers
  // stay good throughout the loop.
  std::vector<CQBTreeItem*> expanded;
  for (const auto& child : collectors->m_children)
    if (child->m_expanded) expanded.push_back(child.get());
  for (CQBTreeItem* item : expanded) QBRefreshItem(item);
}

void CQBTreeModel::RefreshFolder(const std::string& path) {
  std::vector<CQBTreeItem*> visible;
  Collect(m_roots, true, visible);
  for (CQBTreeItem* item : visible)
    if (item->m_expanded && item->IsFolder() && platform::EqualsNoCase(item->Path(), path)) {
      QBRefreshItem(item);
      // The search must stop here: the refresh has destroyed children that the gathered list may
      // still point to.
      return;
    }
}

void CQBTreeModel::RefreshDiskFileSystem() {
  std::vector<CQBTreeItem*> visible;
  Collect(m_roots, true, visible);
  // Kept as texts in tree order, because OnFill destroys the items.
  std::vector<std::string> remembered;
  for (CQBTreeItem* item : visible)
    if (item->m_expanded) remembered.push_back(GetFullFolderText(item));
  const std::string selected = m_selected ? GetFullFolderText(m_selected) : std::string{};
  OnFill();
  // Walk the visible items from the root, expanding each remembered one in turn.
  std::size_t next = 0;
  std::vector<CQBTreeItem*> stack;
  // Pushed in reverse, so the first root is on top and the walk visits items in the order of the
  // remembered list; one index is then enough. With "/" and its "etc" open the list is "/",
  // "etc/": "/" matches first, then its children are pushed until "etc/" is reached.
  for (auto it = m_roots.rbegin(); it != m_roots.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty() && next < remembered.size()) {
    CQBTreeItem* item = stack.back();
    stack.pop_back();
    // An item that is not the next one remembered was collapsed before, so it is left unread.
    if (GetFullFolderText(item) != remembered[next]) continue;
    ++next;
    Expand(item);
    for (auto it = item->m_children.rbegin(); it != item->m_children.rend(); ++it) stack.push_back(it->get());
  }
  if (!selected.empty()) {
    std::vector<CQBTreeItem*> now;
    // Only shown items are searched, so a selection inside a branch that is not open again is not
    // restored.
    Collect(m_roots, true, now);
    for (CQBTreeItem* item : now)
      if (GetFullFolderText(item) == selected) {
        Select(item);
        break;
      }
  }
}

int CQBTreeModel::GetSelectedDir(int size, char* buffer) const {
  if (!m_selected || size <= 0 || !buffer) return 0;
  std::string folder;
  if (m_selected->Kind() == tagID::OBJ_DISK_FOLDER) {
    folder = m_selected->Path();
  } else if (m_selected->Kind() == tagID::OBJ_DISK_FILE) {
    folder = platform::FolderOf(m_selected->Path());
  } else {
    // An instrument, its files and "Data Collectors" have no disk folder to name.
    return 0;
  }
  // One place is kept for the terminator: with size 5, "/home/u" is cut to "/hom" and the answer
  // is 4.
  const std::size_t n = std::min(folder.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, folder.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

// Keys, mouse and the context menu.

void CQBTreeModel::OnReturn() {
  // Disk and instrument files both go to the hook, with their full path; without a hook, or on a
  // folder, nothing happens.
  if (m_selected && m_selected->IsFile() && m_open) m_open(m_selected->Path());
}

void CQBTreeModel::OnEscape() { ClearMark(); }

// Takes the same way as the menu's DELETE, so the user is asked and an earlier mark ends.
void CQBTreeModel::OnDeleteKey() { ActOnSelectedItem(CTollan::FILE_DELETE); }

void CQBTreeModel::OnDblclk(CQBTreeItem* item) {
  // OnReturn works on the selection, so the clicked item has to become it first.
  if (item) Select(item);
  OnReturn();
}

// Apart from RENAME, a 1 says that the verb was known, not that its operation succeeded.
int CQBTreeModel::ExecuteMenuVerb(const std::string& verb) {
  if (platform::EqualsNoCase(verb, "OPEN")) {
    OnReturn();
  } else if (platform::EqualsNoCase(verb, "RENAME")) {
    // Only gives leave to edit; the file is renamed in OnEndlabeledit when the edit is done.
    return CanRename(m_selected) ? 1 : 0;
  } else if (platform::EqualsNoCase(verb, "DELETE")) {
    ActOnSelectedItem(CTollan::FILE_DELETE);
  } else if (platform::EqualsNoCase(verb, "COPY")) {
    ActOnSelectedItem(CTollan::FILE_COPY);
  } else if (platform::EqualsNoCase(verb, "CUT")) {
    ActOnSelectedItem(CTollan::FILE_CUT);
  } else if (platform::EqualsNoCase(verb, "PASTE")) {
    PasteToHighLightedLoc();
  } else {
    return 0;
  }
  return 1;
}

bool CQBTreeModel::CanRename(const CQBTreeItem* item) const { return item && item->Kind() == tagID::OBJ_DISK_FILE; }

int CQBTreeModel::OnEndlabeledit(CQBTreeItem* item, const std::string& name) {
  if (!CanRename(item) || name.empty()) return 0;
  // The length counts bytes, so accented letters in UTF-8 take more than one. A "/" would move the
  // file to another folder.
  if (name.size() > static_cast<std::size_t>(kMaxLabel) || name == "." || name == ".." ||
      name.find('/') != std::string::npos) {
    platform::ShowMessage("The file name is not valid: " + name);
    return 0;
  }
  if (name == item->Text()) return 1;
  const std::string folder = platform::FolderOf(item->Path());
  const std::string renamed = Join(folder, name);
  // rename() would replace a file of the new name without a word.
  struct stat st {};
  // lstat also finds a link that points to nothing, which rename() would replace. IsSameFile lets
  // a pure change of case through where the file system ignores case and the new name finds the
  // file itself.
  if (::lstat(renamed.c_str(), &st) == 0 && !CTollan::IsSameFile(item->Path(), renamed)) {
    platform::ShowMessage(renamed + " already exists.");
    return 0;
  }
  if (std::rename(item->Path().c_str(), renamed.c_str()) != 0) {
    platform::ShowMessage("Could not rename " + item->Path() + ": " + std::strerror(errno));
    return 0;
  }
  // The mark follows the file, so a pending copy or cut still finds it. Compared before the item
  // takes its new path.
  if (m_markKind == tagID::OBJ_DISK_FILE && m_markPath == item->m_path) m_markPath = renamed;
  item->m_path = renamed;
  item->m_text = name;
  // The item keeps its place among its siblings; the order is renewed when the folder is next
  // read.
  if (m_listener) m_listener->ItemChanged(item);
  return 1;
}

// Drag and drop.

std::string CQBTreeModel::DragData(const CQBTreeItem* item) {
  const std::uint32_t id = item ? item->Id() : 0;
  std::string data(4, '\0');
  // The bytes are in the machine's own order and carry a handle, not a path, so they mean
  // something only to the process that made them.
  std::memcpy(data.data(), &id, 4);
  return data;
}

std::uint32_t CQBTreeModel::DragHandle(const std::string& data) {
  // Data of another length gives 0, a handle no item starts out from; Find then gives null and
  // OnDrop refuses.
  if (data.size() != 4) return 0;
  std::uint32_t id = 0;
  std::memcpy(&id, data.data(), 4);
  return id;
}

bool CQBTreeModel::CanDrag(const CQBTreeItem* item) const { return item && item->IsFile(); }

int CQBTreeModel::DragEnterEffect(bool hasFormat, bool ctrl) {
  if (!hasFormat) return DROPEFFECT_NONE;
  return ctrl ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

int CQBTreeModel::DropEffect(const CQBTreeItem* target, bool ctrl) {
  if (!target) return DROPEFFECT_NONE;
  // Dropping on an instrument copies even without Ctrl, so the source stays.
  if (target->Kind() == tagID::OBJ_INSTRUMENT) return DROPEFFECT_COPY;
  if (target->Kind() == tagID::OBJ_DISK_FOLDER) return ctrl ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  return DROPEFFECT_NONE;
}

int CQBTreeModel::OnDrop(std::uint32_t handle, CQBTreeItem* target, int effect) {
  CQBTreeItem* source = Find(handle);
  // The Ctrl argument does not matter here: it decides between copy and move, not whether the
  // target accepts a drop.
  if (!source || !CanDrag(source) || DropEffect(target, false) == DROPEFFECT_NONE) return 0;
  const int sourceKind = source->Kind();
  // Kind and path are copied, so the steps after the transfer need not rely on the item still
  // being there.
  const std::string sourcePath = source->Path();
  std::string destination;
  const Transfer result = DoTransfer(sourceKind, sourcePath, target->Kind(), target->Path(), destination);
  // A file dropped on its own folder ends here as well, before the deletion below could take the
  // only copy.
  if (result != Transfer::Copied) return 0;
  // A moved disk file leaves its folder only once its copy is made.
  if (effect == DROPEFFECT_MOVE && sourceKind == tagID::OBJ_DISK_FILE && CTollan::m_fileMgr &&
      CTollan::m_fileMgr->DeleteFile(sourcePath, 0)) {
    // Only a mark on the file that has gone is cleared; one on another file stays. The item is
    // then found again by its handle.
    if (m_markKind == sourceKind && m_markPath == sourcePath) ClearMark();
    RemoveItem(Find(handle));
  }
  // Runs even when the source could not be deleted, because the copy is there. An instrument file
  // keeps its source whatever the effect.
  QBRefreshItem(target);
  return 1;
}
