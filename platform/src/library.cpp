/*
 * Loads shared libraries through an owning handle, and finds out whether a file exports given
 * symbols without loading it. A move empties the source, so a handle is closed by one owner. For
 * the export check, ExportsSymbols reads the file into memory and picks the 32-bit or 64-bit form
 * of DynamicExport, which goes from the section headers to the dynamic symbols and their names.
 */
#include "platform/library.h"

#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace platform {

Library::~Library() { Close(); }

Library::Library(Library&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
  other.handle_ = nullptr;
}

Library& Library::operator=(Library&& other) noexcept {
  // Without this test a self-move would close the handle it is about to keep.
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    other.handle_ = nullptr;
  }
  return *this;
}

Library Library::Open(const std::string& path, std::string* error) {
  Library library;
  // Clears any older message, so the text fetched below belongs to this dlopen.
  dlerror();
  // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL keeps
  // the symbols from libraries loaded later.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    if (error != nullptr) {
      const char* text = dlerror();
      *error = text != nullptr ? text : "cannot load " + path;
    }
    return library;
  }
  library.handle_ = handle;
  library.path_ = path;
  return library;
}

void* Library::Symbol(const char* name) const {
  if (handle_ == nullptr || name == nullptr) return nullptr;
  return dlsym(handle_, name);
}

// Runs a function of the library and copies its text, so the result outlives Close. A missing
// function and a null text both give an empty string.
std::string Library::Marker(const char* name) const {
  auto marker = Function<const char* (*)()>(name);
  if (marker == nullptr) return {};
  const char* text = marker();
  return text != nullptr ? text : "";
}

void Library::Close() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
  path_.clear();
}

namespace {

// Reads a T at `offset` of `image`; false when it does not fit.
template <class T>
bool ReadAt(const std::vector<char>& image, std::uint64_t offset, T& out) {
  // Subtracts instead of adding to offset, which could wrap. With 100 bytes, offset 90 and a
  // 16-byte T, 10 < 16 refuses the read.
  if (offset > image.size() || image.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, image.data() + offset, sizeof(T));
  return true;
}

template <class Ehdr, class Shdr, class Sym, unsigned char (*Type)(unsigned char),
          unsigned char (*Bind)(unsigned char)>
bool DynamicExport(const std::vector<char>& image, const char* name) {
  Ehdr header;
  if (!ReadAt(image, 0, header)) return false;
  // The loop steps by sizeof(Shdr), so the file's own entry size has to match.
  if (header.e_shentsize != sizeof(Shdr)) return false;
  const std::size_t nameLength = std::strlen(name);
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    Shdr section;
    if (!ReadAt(image, header.e_shoff + std::uint64_t{i} * sizeof(Shdr), section)) return false;
    if (section.sh_type != SHT_DYNSYM || section.sh_entsize != sizeof(Sym)) continue;
    Shdr strings;
    if (section.sh_link >= header.e_shnum ||
        !ReadAt(image, header.e_shoff + std::uint64_t{section.sh_link} * sizeof(Shdr), strings))
      return false;
    // Checks the whole name table once; the later test of st_name then keeps the comparison inside
    // the image.
    if (strings.sh_offset > image.size() || image.size() - strings.sh_offset < strings.sh_size)
      return false;
    const std::uint64_t count = section.sh_size / sizeof(Sym);
    // Entry 0 of an ELF symbol table is reserved.
    for (std::uint64_t k = 1; k < count; ++k) {
      Sym symbol;
      if (!ReadAt(image, section.sh_offset + k * sizeof(Sym), symbol)) return false;
      // An undefined symbol is one the file imports.
      if (symbol.st_shndx == SHN_UNDEF) continue;
      const unsigned char bind = Bind(symbol.st_info);
      const unsigned char type = Type(symbol.st_info);
      if (bind != STB_GLOBAL && bind != STB_WEAK) continue;
      if (type != STT_FUNC && type != STT_OBJECT) continue;
      // The low two bits hold the visibility; anything but default is passed over, protected
      // symbols included.
      if ((symbol.st_other & 3) != STV_DEFAULT) continue;
      // The name needs room for its ending zero too: at offset 15 of 20 bytes, a name of 5 is
      // refused.
      if (symbol.st_name >= strings.sh_size || strings.sh_size - symbol.st_name <= nameLength)
        continue;
      const char* text = image.data() + strings.sh_offset + symbol.st_name;
      // The zero test keeps "init" from matching "init2".
      if (std::memcmp(text, name, nameLength) == 0 && text[nameLength] == '\0') return true;
    }
  }
  return false;
}

// The ELF macros cannot be template arguments, so these functions wrap them.
unsigned char Type64(unsigned char info) { return ELF64_ST_TYPE(info); }
unsigned char Bind64(unsigned char info) { return ELF64_ST_BIND(info); }
unsigned char Type32(unsigned char info) { return ELF32_ST_TYPE(info); }
unsigned char Bind32(unsigned char info) { return ELF32_ST_BIND(info); }

}  // namespace

bool ExportsSymbol(const std::string& path, const char* name) {
  const char* names[] = {name};
  return ExportsSymbols(path, names);
}

bool ExportsSymbols(const std::string& path, std::span<const char* const> names) {
  // One null or empty name fails the whole request before the file is read.
  for (const char* name : names)
    if (name == nullptr || *name == '\0') return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (image.size() < EI_NIDENT || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0) return false;
  // Header fields are copied without swapping bytes, so only little-endian files are accepted.
  if (image[EI_DATA] != ELFDATA2LSB) return false;
  for (const char* name : names) {
    bool found = false;
    if (image[EI_CLASS] == ELFCLASS64)
      found = DynamicExport<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym, Type64, Bind64>(image, name);
    else if (image[EI_CLASS] == ELFCLASS32)
      found = DynamicExport<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym, Type32, Bind32>(image, name);
    if (!found) return false;
  }
  return true;
}

}  // namespace platform
