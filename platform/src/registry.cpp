/*
 * Keeps a tree of named keys with string and number values in memory and mirrors it in one text
 * file. Reads take the mutex, let Refresh reread the file if its stat data changed, and then walk
 * the tree. Changes go through Modify, which also takes a lock shared with other processes,
 * rereads the file regardless, applies the change and has Save write the whole tree again. Keys
 * and names are matched by folded form, but listed and written in their stored spelling. The
 * profile functions use the store of the current default path.
 */
#include "platform/registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/text.h"

namespace platform {
namespace {

// One key. Both maps are ordered by folded name, so the saved file and the enumerations come out
// in that order, whatever the order of insertion.
struct Node {
  std::string name;
  std::map<std::string, std::pair<std::string, RegistryValue>> values;  // folded name -> (name, value)
  std::map<std::string, std::unique_ptr<Node>> children;                // folded name -> node
};

// Empty parts are dropped, so leading, doubled and trailing backslashes do not matter: `\A\\B\`
// gives A and B. An empty key gives no parts, which Find and Make take as the root.
std::vector<std::string> SplitKey(std::string_view key) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos <= key.size()) {
    const auto slash = key.find('\\', pos);
    const auto stop = slash == std::string_view::npos ? key.size() : slash;
    if (stop > pos) parts.emplace_back(key.substr(pos, stop - pos));
    pos = stop + 1;
  }
  return parts;
}

bool HasControl(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  return false;
}

// Control characters must become escapes because Parse cuts the file at raw line feeds: a line
// feed inside a value is written as \x0a and stays on its line. Bytes from 0x80 up pass unchanged.
void Escape(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b == 0x7f) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    } else {
      out += c;
    }
  }
  out += '"';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text at `pos`; advances past the closing quote.
bool Unescape(std::string_view line, std::size_t& pos, std::string& out) {
  // Fails on a missing opening or closing quote, a cut-off escape and an unknown one. By then
  // `pos` and `out` may have changed, so callers must give up on the line.
  if (pos >= line.size() || line[pos] != '"') return false;
  ++pos;
  out.clear();
  while (pos < line.size()) {
    const char c = line[pos++];
    if (c == '"') return true;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (pos >= line.size()) return false;
    const char e = line[pos++];
    if (e == '\\' || e == '"') {
      out += e;
    } else if (e == 'x') {
      if (pos + 2 > line.size()) return false;
      const int hi = HexDigit(line[pos]), lo = HexDigit(line[pos + 1]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      pos += 2;
    } else {
      return false;
    }
  }
  return false;
}

// Writes a key's header and values before its subkeys, each under its full path, so Parse can
// rebuild the tree without nesting. A key without values still gets its header and so survives a
// save. Key names go out unescaped, which is why the setters refuse control characters in them.
void Render(const Node& node, const std::string& path, std::string& out) {
  if (!path.empty()) {
    out += "\n[" + path + "]\n";
    for (const auto& [folded, entry] : node.values) {
      Escape(out, entry.first);
      out += '=';
      if (const auto* s = std::get_if<std::string>(&entry.second)) {
        Escape(out, *s);
      } else {
        char num[20];
        std::snprintf(num, sizeof num, "dword:%08x", static_cast<unsigned>(std::get<std::uint32_t>(entry.second)));
        out += num;
      }
      out += '\n';
    }
  }
  for (const auto& [folded, child] : node.children)
    Render(*child, path.empty() ? child->name : path + "\\" + child->name, out);
}

}  // namespace

// The tree and what is known of the file behind it. Impl takes no lock itself: callers hold the
// store's mutex, and Modify holds the file lock as well.
struct RegistryStore::Impl {
  Node root;
  // Set when the file could not be read or parsed; Modify then refuses to write, so the emptied
  // tree does not replace the file's contents.
  bool damaged = false;
  std::string error;
  // True while `signature` describes the file the tree was built from. An all-zero signature with
  // this set records that the file was missing.
  bool haveSignature = false;
  struct stat signature {};

  // Answers null as soon as one part is missing. The pointer goes into the tree and is good only
  // until a reread replaces the nodes.
  const Node* Find(std::string_view key) const {
    const Node* node = &root;
    for (const std::string& part : SplitKey(key)) {
      auto it = node->children.find(FoldedKey(part));
      if (it == node->children.end()) return nullptr;
      node = it->second.get();
    }
    return node;
  }

  // Creates each missing part on the way down. A key that already exists keeps its first spelling,
  // even if `key` spells it differently.
  Node* Make(std::string_view key) {
    Node* node = &root;
    for (const std::string& part : SplitKey(key)) {
      auto& slot = node->children[FoldedKey(part)];
      if (!slot) {
        slot = std::make_unique<Node>();
        slot->name = part;
      }
      node = slot.get();
    }
    return node;
  }

  // Rebuilds the tree from comments, [key] headers and "name"=value entries, which belong to the
  // latest header. The first line that fits none of these empties the tree and sets `error`, so a
  // half-read file is not taken for a whole one. A repeated name replaces the earlier value.
  bool Parse(const std::string& data, const std::string& path) {
    root = Node{};
    Node* current = nullptr;
    std::size_t pos = 0;
    int number = 0;
    while (pos < data.size()) {
      auto lf = data.find('\n', pos);
      if (lf == std::string::npos) lf = data.size();
      std::string_view line(data.data() + pos, lf - pos);
      pos = lf + 1;
      ++number;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      line = Trim(line);
      if (line.empty() || line.front() == ';') continue;
      auto bad = [&] {
        error = "line " + std::to_string(number) + " of " + path + " cannot be read";
        root = Node{};
        return false;
      };
      if (line.front() == '[') {
        const auto close = line.rfind(']');
        if (close == 0 || close == std::string_view::npos) return bad();
        current = Make(line.substr(1, close - 1));
        continue;
      }
      if (!current) return bad();
      std::size_t at = 0;
      std::string name;
      if (!Unescape(line, at, name) || at >= line.size() || line[at] != '=') return bad();
      ++at;
      RegistryValue value;
      if (at < line.size() && line[at] == '"') {
        std::string text;
        if (!Unescape(line, at, text) || at != line.size()) return bad();
        value = std::move(text);
      } else if (line.substr(at, 6) == "dword:") {
        at += 6;
        const std::string_view digits = line.substr(at);
        // Eight hex digits fill 32 bits exactly, so the sum below cannot overflow; 0000001f gives
        // 1 * 16 + 15 = 31.
        if (digits.empty() || digits.size() > 8) return bad();
        std::uint32_t n = 0;
        for (char c : digits) {
          const int d = HexDigit(c);
          if (d < 0) return bad();
          n = n * 16 + static_cast<std::uint32_t>(d);
        }
        value = n;
      } else {
        return bad();
      }
      current->values[FoldedKey(name)] = {name, std::move(value)};
    }
    return true;
  }

  // Brings the tree up to date with the file; `force` rereads it anyway.
  void Refresh(const std::string& path, bool force) {
    // The stat comes before the read. If the file changes in between, the remembered signature is
    // the older one and the next call rereads.
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (!force && haveSignature && exists && st.st_ino == signature.st_ino && st.st_dev == signature.st_dev &&
        st.st_size == signature.st_size && st.st_mtim.tv_sec == signature.st_mtim.tv_sec &&
        st.st_mtim.tv_nsec == signature.st_mtim.tv_nsec)
      return;
    if (!force && !exists && haveSignature && signature.st_ino == 0) return;
    std::string data;
    std::string why;
    const ReadResult r = ReadWholeFile(path, data, &why);
    damaged = false;
    error.clear();
    if (r == ReadResult::Missing) {
      root = Node{};
      haveSignature = true;
      signature = {};
      return;
    }
    if (r == ReadResult::Failed) {
      root = Node{};
      damaged = true;
      error = why;
      // Without a signature the next call tries the read again.
      haveSignature = false;
      return;
    }
    damaged = !Parse(data, path);
    haveSignature = !damaged;
    signature = st;
  }

  bool Save(const std::string& path) {
    std::string out = "; OV Fenwray registry\n";
    Render(root, "", out);
    MakeFolders(FolderOf(path));
    std::string why;
    // Dropped before the write: if that fails, the tree holds a change the file lacks, and the
    // next Refresh must reread to undo it.
    haveSignature = false;
    if (!ReplaceFile(path, out, &why, 0600)) {
      error = why;
      return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
      signature = st;
      haveSignature = true;
    }
    return true;
  }
};

namespace {

// Holds an advisory lock beside the store's file while it is rewritten, so
// that two processes do not lose each other's changes.
class FileLock {
 public:
  explicit FileLock(const std::string& path) {
    MakeFolders(FolderOf(path));
    fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

std::string AppRegistryKey(std::string_view sub) {
  std::string key(kAppRegistryRoot);
  if (!sub.empty()) {
    key += '\\';
    key.append(sub);
  }
  return key;
}

RegistryStore::RegistryStore(std::string path) : path_(std::move(path)), impl_(std::make_unique<Impl>()) {}

RegistryStore::~RegistryStore() = default;

// FENWRAY_REGISTRY names the file itself. XDG_CONFIG_HOME counts only when absolute; after it come
// HOME, the password entry and /tmp.
std::string RegistryStore::DefaultPath() {
  const char* named = std::getenv("FENWRAY_REGISTRY");
  if (named && *named) return named;
  std::string config;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') {
    config = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
      const passwd* pw = ::getpwuid(::getuid());
      home = pw ? pw->pw_dir : "/tmp";
    }
    config = std::string(home) + "/.config";
  }
  return config + "/OV Fenwray/registry";
}

// The path is worked out anew on each call, so a changed environment leads to another store while
// earlier references still hold.
RegistryStore& RegistryStore::Current() {
  static std::mutex guard;
  static std::vector<std::unique_ptr<RegistryStore>> stores;  // kept, so references stay valid
  const std::lock_guard lock(guard);
  const std::string path = DefaultPath();
  for (auto& store : stores)
    if (store->Path() == path) return *store;
  stores.push_back(std::make_unique<RegistryStore>(path));
  return *stores.back();
}

// The value is copied out under the mutex, since a later Refresh may discard the node it came
// from.
std::optional<RegistryValue> RegistryStore::GetValue(std::string_view key, std::string_view name) const {
  const std::lock_guard lock(mutex_);
  impl_->Refresh(path_, false);
  const Node* node = impl_->Find(key);
  if (!node) return std::nullopt;
  auto it = node->values.find(FoldedKey(name));
  if (it == node->values.end()) return std::nullopt;
  return it->second.second;
}

// Takes no lock itself: GetValue does, and one thread must not lock a std::mutex twice. A number
// under this name is not converted and counts as absent.
std::optional<std::string> RegistryStore::GetString(std::string_view key, std::string_view name) const {
  auto value = GetValue(key, name);
  if (!value) return std::nullopt;
  if (auto* s = std::get_if<std::string>(&*value)) return std::move(*s);
  return std::nullopt;
}

std::optional<std::uint32_t> RegistryStore::GetNumber(std::string_view key, std::string_view name) const {
  auto value = GetValue(key, name);
  if (!value) return std::nullopt;
  if (auto* n = std::get_if<std::uint32_t>(&*value)) return *n;
  return std::nullopt;
}

namespace {

// The order matters: the reread happens under the file lock, so the change applies to what other
// processes wrote last. `change` answers false to refuse, and sets `changed` only if the file must
// be rewritten. It runs with the mutex held and so must not call the store's public methods.
template <typename Change>
bool Modify(const std::string& path, std::mutex& mutex, RegistryStore::Impl& impl, Change change) {
  const std::lock_guard lock(mutex);
  const FileLock fileLock(path);
  impl.Refresh(path, true);
  if (impl.damaged) return false;
  bool changed = false;
  if (!change(impl, changed)) return false;
  if (!changed) return true;
  return impl.Save(path);
}

// A line feed in a key name would split its header line in two. Value names and strings need no
// such check, as Escape covers them.
bool ValidKey(std::string_view key) { return !HasControl(key); }

}  // namespace

bool RegistryStore::SetString(std::string_view key, std::string_view name, std::string_view value) {
  return Modify(path_, mutex_, *impl_, [&](Impl& impl, bool& changed) {
    if (!ValidKey(key)) {
      impl.error = "invalid key name";
      return false;
    }
    // The same value again leaves the file as it is.
    if (const Node* node = impl.Find(key)) {
      const auto it = node->values.find(FoldedKey(name));
      if (it != node->values.end() && it->second.second == RegistryValue(std::string(value))) return true;
    }
    impl.Make(key)->values[FoldedKey(name)] = {std::string(name), std::string(value)};
    changed = true;
    return true;
  });
}

bool RegistryStore::SetNumber(std::string_view key, std::string_view name, std::uint32_t value) {
  return Modify(path_, mutex_, *impl_, [&](Impl& impl, bool& changed) {
    if (!ValidKey(key)) {
      impl.error = "invalid key name";
      return false;
    }
    // The same value again leaves the file as it is.
    if (const Node* node = impl.Find(key)) {
      const auto it = node->values.find(FoldedKey(name));
      if (it != node->values.end() && it->second.second == RegistryValue(value)) return true;
    }
    impl.Make(key)->values[FoldedKey(name)] = {std::string(name), value};
    changed = true;
    return true;
  });
}

bool RegistryStore::CreateKey(std::string_view key) {
  return Modify(path_, mutex_, *impl_, [&](Impl& impl, bool& changed) {
    if (!ValidKey(key)) {
      impl.error = "invalid key name";
      return false;
    }
    if (!impl.Find(key)) {
      impl.Make(key);
      changed = true;
    }
    return true;
  });
}

bool RegistryStore::DeleteValue(std::string_view key, std::string_view name) {
  return Modify(path_, mutex_, *impl_, [&](Impl& impl, bool& changed) {
    if (Node* node = const_cast<Node*>(impl.Find(key))) changed = node->values.erase(FoldedKey(name)) > 0;
    return true;
  });
}

// Walks to the parent and erases the last part there, which destroys the whole subtree: for A\B\C
// the walk ends at B. A missing parent means there is nothing to delete, and that is success.
bool RegistryStore::DeleteKey(std::string_view key) {
  return Modify(path_, mutex_, *impl_, [&](Impl& impl, bool& changed) {
    auto parts = SplitKey(key);
    if (parts.empty()) {
      impl.error = "the root key cannot be deleted";
      return false;
    }
    const std::string last = parts.back();
    parts.pop_back();
    Node* node = &impl.root;
    for (const std::string& part : parts) {
      auto it = node->children.find(FoldedKey(part));
      if (it == node->children.end()) return true;
      node = it->second.get();
    }
    changed = node->children.erase(FoldedKey(last)) > 0;
    return true;
  });
}

bool RegistryStore::KeyExists(std::string_view key) const {
  const std::lock_guard lock(mutex_);
  impl_->Refresh(path_, false);
  return impl_->Find(key) != nullptr;
}

// An unknown key gives the same empty list as one without subkeys; KeyExists tells them apart.
std::vector<std::string> RegistryStore::EnumKeys(std::string_view key) const {
  const std::lock_guard lock(mutex_);
  impl_->Refresh(path_, false);
  std::vector<std::string> out;
  if (const Node* node = impl_->Find(key))
    for (const auto& [folded, child] : node->children) out.push_back(child->name);
  return out;
}

std::vector<std::string> RegistryStore::EnumValues(std::string_view key) const {
  const std::lock_guard lock(mutex_);
  impl_->Refresh(path_, false);
  std::vector<std::string> out;
  if (const Node* node = impl_->Find(key))
    for (const auto& [folded, entry] : node->values) out.push_back(entry.first);
  return out;
}

// Does not refresh, as a reread would clear the text being asked for.
std::string RegistryStore::LastError() const {
  const std::lock_guard lock(mutex_);
  return impl_->error;
}

std::string GetAppProfileString(std::string_view section, std::string_view entry, std::string_view def) {
  auto value = RegistryStore::Current().GetString(AppRegistryKey(section), entry);
  return value ? *value : std::string(def);
}

int GetAppProfileInt(std::string_view section, std::string_view entry, int def) {
  auto value = RegistryStore::Current().GetNumber(AppRegistryKey(section), entry);
  return value ? static_cast<int>(*value) : def;
}

bool WriteAppProfileString(std::string_view section, std::string_view entry, std::string_view value) {
  return RegistryStore::Current().SetString(AppRegistryKey(section), entry, value);
}

// Negative numbers pass through the unsigned form: -1 is stored as ffffffff, and GetAppProfileInt
// casts it back to -1.
bool WriteAppProfileInt(std::string_view section, std::string_view entry, int value) {
  return RegistryStore::Current().SetNumber(AppRegistryKey(section), entry, static_cast<std::uint32_t>(value));
}

}  // namespace platform
