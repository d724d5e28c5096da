// Dictionaries and symbol entries, the standard streams, the exchange registers and the
// building of the runtime's core.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#include "core/runtime/host.h"
#include "macro/dnl.h"

namespace {

DnlCell g_globals{};
DnlCell g_classes{};
bool g_coreBuilt = false;
bool g_runtimeBuilt = false;
DnlMacro *g_bootstrap = nullptr;
DnlHostRegisters g_registers{};
// While the builtins are registered, the names of the global dictionary are also kept in a
// hash index, so that a new name is found or placed without a walk through the thousand
// before it. Nothing is given back to the arena meanwhile, so the names it points to stay.
std::unique_ptr<std::unordered_map<std::string_view, DnlSymbol *>> g_index;

// Names are kept in upper case (ASCII letters only); any length is compared in full.
class UpperName {
public:
  explicit UpperName(std::string_view name) {
    if (name.size() < sizeof small_) {
      for (size_t k = 0; k < name.size(); ++k)
        small_[k] = Upper(name[k]);
      view_ = {small_, name.size()};
    } else {
      large_.assign(name);
      for (char &c : large_)
        c = Upper(c);
      view_ = large_;
    }
  }
  std::string_view view() const { return view_; }

private:
  static char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
  char small_[120];
  std::string large_;
  std::string_view view_;
};

DnlDictionary *AsDictionary(const DnlCell &cell) {
  return cell.tag == kDnlDictionary ? static_cast<DnlDictionary *>(cell.v.p) : nullptr;
}

bool Indexed(const DnlDictionary *d) { return g_index && g_globals.v.p == d; }

DnlSymbol *Find(DnlDictionary *d, std::string_view upper) {
  if (Indexed(d)) {
    auto it = g_index->find(upper);
    return it == g_index->end() ? nullptr : it->second;
  }
  DnlCell cell = d->first;
  while (cell.tag == kDnlVar) {
    auto *entry = static_cast<DnlSymbol *>(cell.v.p);
    auto *name = static_cast<DnlString *>(entry->name.v.p);
    if (static_cast<size_t>(name->length) == upper.size() &&
        std::memcmp(dnl_StringText(name), upper.data(), upper.size()) == 0)
      return entry;
    cell = entry->next;
  }
  return nullptr;
}

int FileClose(void *handle) { return std::fclose(static_cast<FILE *>(handle)); }
int FileGetChar(void *handle) { return std::fgetc(static_cast<FILE *>(handle)); }
int FilePutChar(void *handle, int c) { return std::fputc(c, static_cast<FILE *>(handle)); }
int FilePutString(void *handle, const char *text) {
  return std::fputs(text, static_cast<FILE *>(handle));
}
constexpr DnlStreamOps kFileOps{FileClose, FileGetChar, FilePutChar, FilePutString};

} // namespace

const DnlStreamOps *dnl_FileStreamOps() { return &kFileOps; }

DnlCell dnl_GlobalDictionary() { return g_globals; }
DnlCell dnl_ClassDictionary() { return g_classes; }

DnlSymbol *dnl_Lookup(const DnlCell &dictionaryCell, std::string_view name) {
  DnlDictionary *d = AsDictionary(dictionaryCell);
  if (!d)
    return nullptr;
  UpperName upper(name);
  return Find(d, upper.view());
}

DnlSymbol *dnl_Intern(const DnlCell &dictionaryCell, std::string_view name, int kind) {
  DnlDictionary *d = AsDictionary(dictionaryCell);
  if (!d)
    return nullptr;
  UpperName upper(name);
  if (DnlSymbol *entry = Find(d, upper.view())) {
    if (dnl_GetDebugLevel() == 3 && kind != 0 && entry->kind != 0) {
      char line[200];
      std::snprintf(line, sizeof line, "Duplicate symbol name: %.*s %d %d",
                    static_cast<int>(std::min<size_t>(upper.view().size(), 150)),
                    upper.view().data(), kind, entry->kind);
      host_ShowText(line);
    }
    if (entry->kind != kDnlFunction)
      entry->kind = kind;
    return entry;
  }
  auto *entry = static_cast<DnlSymbol *>(dnl_HeapAlloc(kDnlVar, sizeof(DnlSymbol)));
  entry->owner = dictionaryCell;
  entry->name = dnl_Ref(kDnlString, dnl_NewStringOf(upper.view()));
  entry->kind = kind;
  entry->value = dnl_Nil();
  entry->next = d->first;
  d->first = dnl_Ref(kDnlVar, entry);
  if (Indexed(d)) {
    try {
      g_index->emplace(dnl_StringView(static_cast<DnlString *>(entry->name.v.p)), entry);
    } catch (const std::bad_alloc &) {
      g_index.reset(); // the walk still finds every name
    }
  }
  return entry;
}

DnlSymbol *dnl_DefineStream(const char *name, void *file) {
  DnlSymbol *entry = dnl_Intern(g_globals, name, kDnlStatic);
  if (entry)
    entry->value = dnl_Ref(kDnlFile, dnl_NewStream(&kFileOps, file));
  return entry;
}

int dnl_InitCore() {
  if (g_coreBuilt)
    return 1;
  DnlMacro *previous = dnl_Current();
  try {
    if (!g_bootstrap) {
      g_bootstrap = dnl_NewActivation("");
      if (!g_bootstrap)
        return 0;
    }
    dnl_SetCurrent(g_bootstrap);
    // The first segment, then the two dictionaries and the streams; the reserve keeps them.
    if (g_globals.tag != kDnlDictionary) {
      g_globals = dnl_Ref(kDnlDictionary, dnl_NewDictionary(dnl_Nil()));
      g_classes = dnl_Ref(kDnlDictionary, dnl_NewDictionary(dnl_Nil()));
    }
    dnl_DefineStream("stdin", stdin);
    dnl_DefineStream("stdout", stdout);
    dnl_DefineStream("stderr", stderr);
    dnl_HeapReserve();
  } catch (const DnlAbort &) {
    dnl_SetCurrent(previous);
    return 0;
  }
  g_coreBuilt = true;
  return 1;
}

void dnl_IndexGlobals(int on) {
  g_index.reset();
  if (!on || g_globals.tag != kDnlDictionary)
    return;
  // Made whole before it is used: a failure leaves no index rather than half of one, and
  // the walk finds every name.
  try {
    auto index = std::make_unique<std::unordered_map<std::string_view, DnlSymbol *>>();
    for (DnlCell c = AsDictionary(g_globals)->first; c.tag == kDnlVar;
         c = static_cast<DnlSymbol *>(c.v.p)->next) {
      auto *entry = static_cast<DnlSymbol *>(c.v.p);
      index->emplace(dnl_StringView(static_cast<DnlString *>(entry->name.v.p)), entry);
    }
    g_index = std::move(index);
  } catch (const std::bad_alloc &) {
  }
}

void dnl_SymbolsReset() {
  g_index.reset();
  dnl_FreeMacro(g_bootstrap);
  g_bootstrap = nullptr;
  g_globals = DnlCell{};
  g_classes = DnlCell{};
  g_coreBuilt = false;
  g_runtimeBuilt = false;
  g_registers = DnlHostRegisters{};
}

void dnl_SetRuntimeBuilt(int built) { g_runtimeBuilt = built != 0; }
int dnl_IsRuntimeBuilt() { return g_runtimeBuilt ? 1 : 0; }

DnlHostRegisters &dnl_Registers() { return g_registers; }

void dnl_SetRegisterString(int n, const char *text) {
  if (n < 0 || n > 5)
    return;
  std::snprintf(g_registers.s[n], sizeof g_registers.s[n], "%s", text ? text : "");
}
