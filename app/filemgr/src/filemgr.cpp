/*
 * Sends file operations either to the disk or to one of four instrument slots, depending on
 * whether a path begins with "COM". Such a path is split into a zero-based slot and a file name,
 * and the slot must hold an open facade before it is used. CopyFile clears the failure texts and
 * counts message boxes around Copy, which picks between disk copy, upload, download and instrument
 * to instrument by way of a temporary file. A slot owns its facade from OpenInstrument to
 * CloseInstrument. The registered tree is not owned; it is told when a slot or an instrument's
 * file list has changed.
 */
#include "tollan/filemgr.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <fcntl.h>

#include "maundy/facade.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "tollan/tree.h"

namespace {

// The name part of a file name or path (after the last "/" or "\").
std::string BaseName(const std::string& name) {
  // Both separators count, so "COM1:\A.JOB" and "/home/A.JOB" both give "A.JOB"; a path that ends
  // in a separator gives an empty name.
  const auto sep = name.find_last_of("/\\");
  return sep == std::string::npos ? name : name.substr(sep + 1);
}

// The extension with its point, upper-cased; empty when the name has no
// point or starts with its only one.
std::string Extension(const std::string& name) {
  const std::string base = BaseName(name);
  // Searching the base name alone keeps a point in a folder's name from counting: "/a.b/FILE" has
  // no extension.
  const auto dot = base.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  return platform::FoldedKey(base.substr(dot));
}

// Passes every message on to the sink that was in use and counts the boxes shown.
class CountingSink : public platform::MessageSink {
public:
  // The sink in use is captured at construction, so this object must be built before it is
  // installed, and the captured sink must outlive it.
  CountingSink() : next_(platform::Messages()) {}
  platform::MessageResult Show(std::string_view text, std::string_view caption,
                               platform::MessageButtons buttons,
                               platform::MessageIcon icon) override {
    // Boxes alone are counted; a status text or a beep does not count as having told the user why
    // a copy failed.
    ++boxes;
    return next_.Show(text, caption, buttons, icon);
  }
  void Status(int pane, std::string_view text) override { next_.Status(pane, text); }
  void Beep(int hertz, int milliseconds) override { next_.Beep(hertz, milliseconds); }
  void WaitCursor(bool on) override { next_.WaitCursor(on); }

  int boxes = 0;

private:
  platform::MessageSink &next_;
};

// The name as a message shows it: control characters as "?".
std::string Printable(std::string name) {
  // Without the cast, bytes from 128 up would be negative where char is signed and would turn into
  // "?" as well.
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return name;
}

bool IsDiskFile(const std::string& path) {
  // stat follows links and does not ask for the type, so a folder counts as present and a link to
  // nothing does not.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

// fileMgr() dereferences this pointer without a test, so it may be called only while an object
// lives; the tree tests the pointer itself.
CTollan* CTollan::m_fileMgr = nullptr;

CQBTreeOps::~CQBTreeOps() = default;

CTollan::CTollan() { m_fileMgr = this; }

CTollan::~CTollan() {
  // Closing through CloseInstrument, not by deleting the facades here, lets the tree withdraw the
  // port's key and item too. A registered tree must therefore still be alive at this point.
  for (int port = 1; port <= 4; ++port) CloseInstrument(port);
  if (m_fileMgr == this) m_fileMgr = nullptr;
}

std::unique_ptr<CMaundy> CTollan::CreateMaundy() { return std::make_unique<CMaundy>(); }

int CTollan::OpenInstrument(char* name, int size) {
  // The facade stays in the unique_ptr until its port is known and found free, so the early
  // returns destroy it.
  std::unique_ptr<CMaundy> instrument = CreateMaundy();
  const int port = instrument->Open();
  if (port < 1 || port > 4) return 0;
  if (m_instruments[port - 1]) {
    // The port is in use already: the second driver lets go of it again.
    instrument->Close();
    return 0;
  }
  // Ownership passes to the slot, from which CloseInstrument deletes it. The slot has to be filled
  // before the tree is told, because NewInstrument reads the model name and file list back through
  // this object.
  m_instruments[port - 1] = instrument.release();
  if (m_tree) m_tree->NewInstrument(port, 1);
  if (size > 0 && name) {
    const std::string model = m_instruments[port - 1]->GetInstrName();
    // One place is kept for the terminator: with size 10, a model name of 12 characters is cut to
    // 9 and the zero goes to name[9].
    const std::size_t n = std::min(model.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(name, model.data(), n);
    name[n] = '\0';
  }
  return 1;
}

void CTollan::CloseInstrument(int port) {
  // The tree may answer -1 in its turn when no instrument is selected; the range check below then
  // ends the call.
  if (port == -1) {
    if (!m_tree) return;
    port = m_tree->GetSelectedInstrument();
  }
  if (port < 1 || port > 4 || !m_instruments[port - 1]) return;
  CMaundy* instrument = m_instruments[port - 1];
  instrument->Close();
  delete instrument;
  // The slot is emptied before the tree hears of it, so a re-read of the open instruments no
  // longer finds this port.
  m_instruments[port - 1] = nullptr;
  if (m_tree) m_tree->CloseInstrument(port);
}

int CTollan::AnyOpenedInstruments() const {
  for (const CMaundy* instrument : m_instruments)
    if (instrument) return 1;
  return 0;
}

int CTollan::IsInstrumentOpen(int slot) const { return IsValidComId(slot) && m_instruments[slot] ? 1 : 0; }

// Tests the prefix alone, in either case; the number and the colon are left to GetComId. A disk
// path that starts with "/" never matches.
int CTollan::IsInstrumentPath(const std::string& path) {
  return path.size() >= 3 && platform::EqualsNoCase(std::string_view(path).substr(0, 3), "COM") ? 1 : 0;
}

// Parses from the fourth character and takes the prefix as already tested by IsInstrumentPath. The
// range is not checked here: "COM9:" gives slot 8 and answers 1, and IsInstrumentOpen turns it
// down later.
int CTollan::GetComId(const std::string& path, int& slot) {
  slot = -1;
  std::size_t i = 3;
  long number = 0;
  while (i < path.size() && path[i] >= '0' && path[i] <= '9') {
    // The number stops growing at six digits, so a long run of digits cannot overflow it while the
    // scan still moves on to the colon.
    if (number < 100000) number = number * 10 + (path[i] - '0');
    ++i;
  }
  // At least one digit and a colon directly after the digits are required, so "COM:" and "COM2"
  // both fail.
  if (i == 3 || i >= path.size() || path[i] != ':') return 0;
  slot = static_cast<int>(number) - 1;
  return 1;
}

int CTollan::InstrumentPathExist(const std::string& path) const {
  int slot = -1;
  return IsInstrumentPath(path) && GetComId(path, slot) && IsInstrumentOpen(slot) ? 1 : 0;
}

int CTollan::InstrumentFileExist(const std::string& path) {
  int slot = -1;
  if (!IsInstrumentPath(path) || !GetComId(path, slot) || !IsInstrumentOpen(slot)) return 0;
  // Five characters are just "COM2:", the instrument itself, which exists as long as its port is
  // open.
  if (path.size() <= 5) return 1;
  // The first argument is 0 here and where Copy checks a source, and 1 where Copy checks a
  // destination.
  return m_instruments[slot]->IsValidFilename(0, path.size() > 6 ? path.substr(6) : std::string{});
}

std::string CTollan::InstrumentForm(const std::string& path) {
  // Without a point, or with the last one in front, the whole path is upper-cased: "COM1:\readme"
  // becomes "COM1:\README".
  const auto dot = path.rfind('.');
  if (dot == std::string::npos || dot == 0) return platform::FoldedKey(path);
  return platform::FoldedKey(path.substr(0, dot)) + platform::ToLowerAscii(path.substr(dot));
}

int CTollan::DoesFileExist(const std::string& path) {
  // The changed spelling serves this instrument test only. A disk path fails it and is looked up
  // below exactly as given, since case can matter on disk.
  if (InstrumentFileExist(InstrumentForm(path))) return 1;
  return IsInstrumentPath(path) ? 0 : (IsDiskFile(path) ? 1 : 0);
}

int CTollan::IsSameFile(const std::string& a, const std::string& b) {
  const bool ia = IsInstrumentPath(a) != 0;
  const bool ib = IsInstrumentPath(b) != 0;
  if (ia != ib) return 0;
  if (ia) {
    int sa = -1;
    int sb = -1;
    // Ports are compared as numbers, so "COM1:" and "com01:" agree. A path that does not parse is
    // the same as nothing, not even itself.
    if (!GetComId(a, sa) || !GetComId(b, sb) || sa != sb) return 0;
    const std::string na = a.size() > 6 ? a.substr(6) : std::string{};
    const std::string nb = b.size() > 6 ? b.substr(6) : std::string{};
    return platform::EqualsNoCase(na, nb) ? 1 : 0;
  }
  std::error_code ec;
  // Compares the files behind the names, so two links to one file count as the same. A destination
  // that does not exist yet gives 0.
  return std::filesystem::equivalent(a, b, ec) && !ec ? 1 : 0;
}

int CTollan::CopyDiskFile(const std::string& source, const std::string& destination, int fromTemporary) {
  // Reads errno, so it must run straight after the call that failed and before a close, which
  // could change it.
  const auto failed = [this](const char* what, const std::string& path) {
    m_copyError = std::string(what) + " " + path + ": " + std::strerror(errno);
    return 0;
  };
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return failed("cannot read", source);
  struct stat st {};
  const bool stated = ::fstat(in, &st) == 0;
  if (!stated || !S_ISREG(st.st_mode)) {
    // A folder can be opened for reading without an error, so the type is tested here. Since fstat
    // succeeded, errno says nothing useful and is set for the message.
    if (stated) errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    failed("cannot read", source);
    ::close(in);
    return 0;
  }
  // Written beside the destination and renamed over it: an existing file,
  // read-only or not, is replaced whole or not at all.
  platform::AtomicFile out;
  bool ok = out.Open(destination);
  if (!ok) failed("cannot write", destination);
  std::vector<char> buffer(64 * 1024);
  while (ok) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    // A read interrupted before it moved data is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failed("cannot read", source);
      ok = false;
    }
    // Zero is the end of the file and leaves ok true; after a read error ok is already false and
    // the output is discarded below.
    if (n <= 0) break;
    ok = out.Append(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    if (!ok) failed("cannot write", destination);
  }
  ::close(in);
  if (!ok) {
    out.Discard();
    return 0;
  }
  // A replaced file keeps its own permissions; a new copy takes the source's, but a
  // document's temporary file (mkstemp's 0600) hands on none.
  return out.Commit(&m_copyError, fromTemporary ? platform::NewFileMode() : (st.st_mode & 0777)) ? 1 : 0;
}

int CTollan::IsListableInstrumentName(const std::string& name) {
  // The instrument lists keep one name per line ("\n") or end each with ";" (the typed list
  // of the collectors): such a name would add an entry of its own to them.
  const bool separator = std::any_of(name.begin(), name.end(), [](char c) {
    return c == ';' || static_cast<unsigned char>(c) < 32 || c == 127;
  });
  // The box shown below counts in CopyFile, so WasCopyFailureTold answers 1 for a name refused
  // here.
  if (!separator) return 1;
  platform::ShowMessage("The file name \"" + Printable(name) +
                        "\" cannot be used on an instrument.\nA file name may not hold \";\" or a line break.");
  return 0;
}

int CTollan::WriteInstrumentFile(int slot, const std::string& local, const std::string& name) {
  if (!IsInstrumentOpen(slot))
    return 0;
  CMaundy &instrument = *m_instruments[slot];
  if (!instrument.WriteFile(local, name)) {
    // The old file was deleted before the upload that failed: the instrument's list has lost it.
    if (const int lost = instrument.GetLostOnWrite()) {
      // The value 1 stands for a deletion that is certain, another nonzero value for one that went
      // unanswered. The name is upper-cased whole, so "area1.are" is reported as "AREA1.ARE".
      m_lostFile = platform::FoldedKey(name) + (lost == 1 ? " is no longer on the instrument"
                                                          : " may no longer be on the instrument");
      if (m_tree)
        m_tree->NewInstrument(slot + 1, 0);
    }
    return 0;
  }
  // NewInstrument also serves to publish a changed file list again; the 0 leaves the items of the
  // tree as they are.
  if (m_tree) m_tree->NewInstrument(slot + 1, 0);
  return 1;
}

int CTollan::DeleteInstrumentFile(int slot, const std::string& name) {
  if (!IsInstrumentOpen(slot) || !m_instruments[slot]->DeleteFile(name)) return 0;
  // The list is published again only after the driver has confirmed the deletion. Removing the
  // file's item is left to the tree code that asked for it.
  if (m_tree) m_tree->NewInstrument(slot + 1, 0);
  return 1;
}

int CTollan::CopyFile(const std::string &source, const std::string &destination, int refresh,
                      int fromTemporary) {
  m_copyError.clear();
  m_lostFile.clear();
  CountingSink counting;
  int ok = 0;
  {
    // The inner block restores the former sink as soon as Copy returns.
    const platform::ScopedMessageSink counted(counting);
    ok = Copy(source, destination, refresh, fromTemporary);
  }
  // Boxes shown during a copy that worked, such as a driver's notice, do not count.
  m_copyTold = !ok && counting.boxes > 0;
  return ok;
}

int CTollan::Copy(const std::string &source, const std::string &destination, int refresh,
                  int fromTemporary) {
  // A file copied onto itself would only be lost.
  if (IsSameFile(source, destination)) return 0;
  const bool fromInstrument = IsInstrumentPath(source) != 0;
  const bool toInstrument = IsInstrumentPath(destination) != 0;
  // The name starts at index 6, after "COM2:\", and is cut to 259 characters; a path of six
  // characters or fewer gives an empty one.
  const auto nameOf = [](const std::string& path) { return path.size() > 6 ? path.substr(6, 259) : std::string{}; };
  // Tested before a driver is called, so a refused name costs neither a transfer nor a file on the
  // instrument.
  if (toInstrument && !IsListableInstrumentName(nameOf(destination))) return 0;
  int ok = 0;
  if (!fromInstrument && !toInstrument) {
    ok = CopyDiskFile(source, destination, fromTemporary);
  } else if (!fromInstrument) {
    int slot = -1;
    if (GetComId(destination, slot) && IsInstrumentOpen(slot)) {
      const std::string name = nameOf(destination);
      // ok stays 0 when the port is closed or the name is refused, so these cases end as a failed
      // copy.
      if (m_instruments[slot]->IsValidFilename(1, name)) ok = WriteInstrumentFile(slot, source, name);
    }
  } else if (!toInstrument) {
    int slot = -1;
    if (GetComId(source, slot) && IsInstrumentOpen(slot)) {
      const std::string name = nameOf(source);
      if (m_instruments[slot]->IsValidFilename(0, name)) ok = m_instruments[slot]->ReadFile(destination, name);
    }
  } else {
    int from = -1;
    int to = -1;
    if (GetComId(source, from) && GetComId(destination, to) && IsInstrumentOpen(from) && IsInstrumentOpen(to)) {
      const std::string sourceName = nameOf(source);
      const std::string destName = nameOf(destination);
      // Both names are checked before the temporary file is made, so a refusal leaves nothing to
      // remove.
      if (m_instruments[to]->IsValidFilename(1, destName) && m_instruments[from]->IsValidFilename(0, sourceName)) {
        const std::string temp = GetTempPathName("QBL");
        if (!temp.empty()) {
          // The upload starts only after a complete download, so a failed read leaves the
          // receiving instrument's files alone. The temporary file goes in either case.
          if (m_instruments[from]->ReadFile(temp, sourceName)) ok = WriteInstrumentFile(to, temp, destName);
          ::unlink(temp.c_str());
        }
      }
    }
  }
  if (ok && refresh && m_tree) {
    const auto sep = destination.find_last_of(toInstrument ? '\\' : '/');
    // "/home/a/X.RAW" re-reads "/home/a" and "COM2:\X.RAW" re-reads "COM2:". For "/X.RAW" the part
    // before the separator is empty, so the root is named outright.
    if (sep != std::string::npos) m_tree->RefreshFolder(sep == 0 ? std::string("/") : destination.substr(0, sep));
  }
  return ok ? 1 : 0;
}

int CTollan::DeleteFile(const std::string& path, int prompt) {
  if (prompt && platform::ShowMessage("Delete File:  " + path, platform::MessageButtons::YesNo,
                                      platform::MessageIcon::Question) != platform::MessageResult::Yes)
    return 0;
  if (IsInstrumentPath(path)) {
    int slot = -1;
    if (!GetComId(path, slot) || !IsInstrumentOpen(slot)) return 0;
    return DeleteInstrumentFile(slot, path.size() > 6 ? path.substr(6) : std::string{});
  }
  // unlink removes the name itself: for a symbolic link the link goes and its target stays.
  return ::unlink(path.c_str()) == 0 ? 1 : 0;
}

std::string CTollan::GetOpenedDeviceName(int port) const {
  // CQBTreeModel::Fill takes the empty answer to mean a closed port and passes over it.
  return port >= 1 && port <= 4 && m_instruments[port - 1] ? m_instruments[port - 1]->GetInstrName() : std::string{};
}

std::string CTollan::GetDeviceFileList(int port) {
  if (port < 1 || port > 4 || !m_instruments[port - 1]) return {};
  std::vector<std::string> names;
  if (!m_instruments[port - 1]->GetFileList(names)) return {};
  std::string out;
  // The names A.JOB and B.ARE become "\nA.JOB\nB.ARE". The tree's parser counts on the line break
  // in front of the first name.
  for (const std::string& name : names) out += "\n" + name;
  return out;
}

void CTollan::CutCopySelectedFile(FileOPCode op) {
  if (m_tree) m_tree->ActOnSelectedItem(op);
}

void CTollan::PasteToSelectedLoc() {
  if (m_tree) m_tree->PasteToHighLightedLoc();
}

int CTollan::IsFileSelected() const { return m_tree ? m_tree->IsHighLightedItemFile() : 0; }

int CTollan::CanPaste() const { return m_tree ? m_tree->IsPasteOperable() : 0; }

std::string CTollan::GetTempPathName(const std::string& prefix) {
  // The file exists on return and is the caller's to delete; Copy takes an empty result as a
  // failure.
  return platform::MakeTempFile(platform::TempFolder(), prefix);
}

// Upper-cased once here, because the search in IsDocumentSupported respects case and Extension
// delivers capitals.
void CTollan::SetSupportDocExt(const std::string& extensions) { m_docExtensions = platform::FoldedKey(extensions); }

int CTollan::IsDocumentSupported(const std::string& name) const {
  if (!m_checkExtension || m_docExtensions.empty()) return 1;
  // The list holds the templates' filter extensions as they give them: a two-extension
  // template adds its second as a pattern (".RAW;*.JOB;"), so an extension counts where it
  // occurs in the list.
  const std::string extension = Extension(name);
  // Four characters are the point and three letters. The length test keeps ".JO" from matching
  // inside ".JOB" and an empty extension from matching everywhere.
  return extension.size() == 4 && m_docExtensions.find(extension) != std::string::npos ? 1 : 0;
}

int CTollan::IsInstrFileViewable(const std::string& name) const {
  const std::string base = BaseName(name);
  const auto dot = base.rfind('.');
  if (dot == std::string::npos || dot == 0) return 0;
  const std::string extension = Extension(base);
  // Extensions of another length, and ".TKL", are shown whatever the filter says.
  if (extension.size() != 4 || extension == ".TKL") return 1;
  int bit = 0;
  if (extension == ".JOB") bit = 1;
  if (extension == ".ARE") bit = 2;
  if (extension == ".UDS") bit = 4;
  if (extension == ".PCO") bit = 8;
  // An extension without a bit leaves 0 and stays hidden. A filter of 5 shows .JOB and .UDS but
  // hides .ARE and .PCO; 15 shows all four.
  return (m_instrumentFilter & bit) ? 1 : 0;
}

void CTollan::RefreshTreeView() {
  if (m_tree) m_tree->RefreshDiskFileSystem();
}

void CTollan::CheckFileExtension(int flag, int refresh) {
  // With refresh 0 the files already shown stay as they are until their folder is next read.
  m_checkExtension = flag;
  if (refresh) RefreshTreeView();
}

void CTollan::SetInstrumentFileFilter(int bits) {
  // Stored before the refresh, which reads it back through IsInstrFileViewable.
  m_instrumentFilter = bits;
  if (m_tree) m_tree->RefreshInstrumentView();
}

int CTollan::GetCurrentSelectedDir(int size, char* buffer) { return m_tree ? m_tree->GetSelectedDir(size, buffer) : 0; }
