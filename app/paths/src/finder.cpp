// The wildcard finder over a search path, and the finder of one file.
#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include "ludden.h"
#include "regex/regex.h"
#include "stack/stack.h"
#include "state.h"

namespace {

struct Entry {
  // The folder index counts listed folders only, so it can be handed straight to FF_Result::Dir.
  int dir = -1;    // -1 for a folder; the folder's index for a file
  int shadow = 0;  // 1-based number of the earlier file of the same name
  std::string name;
};

// Only ASCII letters change, whatever the locale; bytes of other characters pass through as they
// are.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperCopy(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), Upper);
  return out;
}

// Stack of entries that owns what it holds until it hands them over.
class EntryStack {
public:
  EntryStack() : stack_(Stack_Create()) {}
  ~EntryStack() {
    // Entries are still here only if TakeAll was not reached, for example after an exception, and
    // they are deleted before the stack itself goes.
    while (void* item = Stack_Pop(stack_))
      delete static_cast<Entry*>(item);
    Stack_Destroy(stack_);
  }
  EntryStack(const EntryStack&) = delete;
  EntryStack& operator=(const EntryStack&) = delete;

  bool ok() const { return stack_ != nullptr; }

  // Pushes a new entry; answers false (the entry left out) when memory runs out.
  bool Push(int dir, std::string_view name) {
    try {
      auto entry = std::make_unique<Entry>();
      entry->dir = dir;
      // Longer names are cut to 259 characters, so with the terminator they fit a buffer of
      // kMaxPath.
      entry->name = std::string(name.substr(0, ludden::kMaxPath - 1));
      if (!Stack_Push(stack_, entry.get()))
        return false;
      // Ownership passes to the stack only once Stack_Push has accepted the pointer; before that,
      // the unique_ptr still frees the entry on failure.
      entry.release();
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  int Count() const { return Stack_Count(stack_); }

  // Takes every entry off, in the order they were pushed.
  std::vector<std::unique_ptr<Entry>> TakeAll() {
    // The vector gets its full size before anything is popped. If that allocation throws, the
    // entries are still on the stack and the destructor frees them.
    std::vector<std::unique_ptr<Entry>> all(static_cast<std::size_t>(Count()));
    // The last entry pushed comes off first, so filling from the back restores the order of
    // pushing.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      it->reset(static_cast<Entry*>(Stack_Pop(stack_)));
    return all;
  }

private:
  Stack* stack_;
};

class CompiledMask {
public:
  explicit CompiledMask(const char* mask) {
    // The mask is upper-cased here and FF_Find upper-cases each name before Matches, so case plays
    // no part. A null mask becomes "*".
    std::string upper = UpperCopy(mask ? mask : "*");
    char expression[128];
    const char* stop = Mask2RegExp(upper.c_str(), expression, sizeof expression, 0, &inverted_);
    // Mask2RegExp must have consumed the whole mask. Stopping earlier, as when the expression
    // outgrows its 128 characters, leaves ok_ false and RegComp uncalled.
    ok_ = stop == upper.c_str() + upper.size() &&
          RegComp(&expr_, expression, REGX_IGNORECASE) == REGX_OK;
  }
  ~CompiledMask() { RegFree(&expr_); }
  CompiledMask(const CompiledMask&) = delete;
  CompiledMask& operator=(const CompiledMask&) = delete;

  bool ok() const { return ok_; }
  bool Matches(const std::string& upperName) const {
    RegMatch m{};
    bool hit = RegExec(&expr_, upperName.c_str(), 1, &m, 0) == REGX_OK;
    // Mask2RegExp set inverted_ for a mask that selects what does not match, so the answer is
    // turned round here.
    return inverted_ ? !hit : hit;
  }

private:
  RegExp expr_{};
  int inverted_ = 0;
  bool ok_ = false;
};

// Names in a folder, in name order; false when it cannot be listed.
bool ListFolder(const std::string& folder, std::vector<std::string>& names) {
  if (folder.empty())
    return false;
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    return false;
  while (dirent* e = readdir(dir))
    names.emplace_back(e->d_name);
  closedir(dir);
  // The sort compares bytes, so upper case comes before lower case: "Y.ZNF" precedes "x.znf". The
  // "." and ".." entries of the folder are kept too.
  std::sort(names.begin(), names.end());
  return true;
}

// Adds a '/' only where the folder lacks one, since the install directory is stored with it and
// customization folders without.
std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() != '/')
    return folder + "/" + name;
  return folder + name;
}

}  // namespace

struct FF_Result {
  int dirCount = 0;
  int fileCount = 0;
  std::vector<std::unique_ptr<Entry>> entries;  // folders, then files

  const Entry* Dir(int i) const {
    return i >= 0 && i < dirCount ? entries[static_cast<std::size_t>(i)].get() : nullptr;
  }
  const Entry* File(int i) const {
    // Files lie behind the folders in one vector. With 2 folders, file 0 is entries[2]; an index
    // outside the range gives null.
    return i >= 0 && i < fileCount ? entries[static_cast<std::size_t>(dirCount + i)].get()
                                   : nullptr;
  }
};

namespace {

void CopyName(const std::string& text, char* out) {
  if (out)
    ludden::CopyOut(text, static_cast<int>(ludden::kMaxPath), out);
}

void FilesToControl(const FF_Result* result, const FF_ListControl* control) {
  if (!result || !control || !control->addItem)
    return;
  for (int i = 0; i < result->fileCount; ++i) {
    const Entry* file = result->File(i);
    // Shadowed files are left out, so a row number may differ from the file's index. The index
    // travels as item data: if file 1 is shadowed, row 1 carries 2, and FileFromControl reads that
    // back.
    if (file->shadow == 0)
      control->addItem(control->context, file->name.c_str(), i);
  }
}

int FileFromControl(const FF_Result* result, const FF_ListControl* control, char* dir, char* name) {
  long index = -1;
  if (!result || !control || !control->selectedItem ||
      !control->selectedItem(control->context, &index))
    return 0;
  // File checks the range, so an index the control never set (-1) or one out of range ends in 0
  // with dir and name untouched.
  const Entry* file = result->File(static_cast<int>(index));
  if (!file)
    return 0;
  // No null check is needed on the folder: a file is pushed only after its folder was, with that
  // folder's index.
  CopyName(result->Dir(file->dir)->name, dir);
  CopyName(file->name, name);
  return 1;
}

}  // namespace

extern "C" {

// Walks the folders between the ';' marks, collects matching names on a stack, then puts folders
// before files and marks the duplicates. The answer is null when no folder could be listed or the
// mask is refused. A folder without a match still gives a result, which the caller releases with
// FF_Free.
LUDDEN_API FF_Result* FF_Find(const char* path, const char* mask) {
  try {
    EntryStack stack;
    if (!path || !stack.ok())
      return nullptr;
    CompiledMask compiled(mask);
    if (compiled.ok()) {
      int dirIndex = 0;
      std::string_view rest = path;
      for (;;) {
        std::size_t semi = rest.find(';');
        std::string folder(rest.substr(0, semi));
        std::vector<std::string> names;
        // The folder goes on the stack ahead of its files. One that cannot be listed, an empty
        // piece between two ';' included, is skipped without using up an index.
        if (ListFolder(folder, names) && stack.Push(-1, folder)) {
          for (const std::string& name : names)
            if (compiled.Matches(UpperCopy(name)))
              stack.Push(dirIndex, name);
          // Counted only after the folder was pushed, which keeps dirIndex equal to the folder's
          // place once the entries are partitioned.
          ++dirIndex;
        }
        if (semi == std::string_view::npos)
          break;
        rest.remove_prefix(semi + 1);
      }
    }
    if (stack.Count() == 0)
      return nullptr;
    auto result = std::make_unique<FF_Result>();
    auto all = stack.TakeAll();
    // The partition must be stable: folder order is what the dir indexes refer to, and file order
    // decides which of two equal names comes first.
    std::stable_partition(all.begin(), all.end(), [](const auto& e) { return e->dir < 0; });
    result->entries = std::move(all);
    for (const auto& e : result->entries)
      ++(e->dir < 0 ? result->dirCount : result->fileCount);
    for (int i = 0; i < result->fileCount; ++i) {
      std::string key = UpperCopy(result->File(i)->name);
      for (int j = i + 1; j < result->fileCount; ++j) {
        Entry* later = result->entries[static_cast<std::size_t>(result->dirCount + j)].get();
        // A file already marked keeps its number, so each duplicate points to the first of its
        // name. With three equal names at files 1, 2 and 3, both later ones get 1: in the second
        // round file 3 is already marked.
        if (later->shadow == 0 && UpperCopy(later->name) == key)
          later->shadow = i + 1;
      }
    }
    return result.release();
  } catch (const std::exception&) {
    return nullptr;
  }
}

LUDDEN_API int FF_DirCount(const FF_Result* result) { return result ? result->dirCount : 0; }

LUDDEN_API int FF_FileCount(const FF_Result* result) { return result ? result->fileCount : 0; }

// An index out of range, or a null result, writes an empty string to dir.
LUDDEN_API void FF_Dir(const FF_Result* result, int index, char* dir) {
  const Entry* e = result ? result->Dir(index) : nullptr;
  CopyName(e ? e->name : std::string(), dir);
}

// Every output may be null. For a bad index, the outputs given are still written, as empty strings
// and zeros.
LUDDEN_API void FF_File(const FF_Result* result, int index, char* dir, char* name, int* shadowed,
                        int* shadowIndex) {
  const Entry* e = result ? result->File(index) : nullptr;
  CopyName(e ? result->Dir(e->dir)->name : std::string(), dir);
  CopyName(e ? e->name : std::string(), name);
  if (shadowed)
    *shadowed = e && e->shadow ? 1 : 0;
  if (shadowIndex)
    *shadowIndex = e ? e->shadow : 0;
}

// The unique_ptr deletes the result, with its entries, as it goes out of scope; null is allowed.
LUDDEN_API void FF_Free(FF_Result* result) { std::unique_ptr<FF_Result> owned(result); }

LUDDEN_API void FF_FilesToComboBox(const FF_Result* result, const FF_ListControl* combo) {
  FilesToControl(result, combo);
}

LUDDEN_API void FF_FilesToListBox(const FF_Result* result, const FF_ListControl* list) {
  FilesToControl(result, list);
}

LUDDEN_API int FF_FileFromComboBox(const FF_Result* result, const FF_ListControl* combo, char* dir,
                                   char* name) {
  return FileFromControl(result, combo, dir, name);
}

LUDDEN_API int FF_FileFromListBox(const FF_Result* result, const FF_ListControl* list, char* dir,
                                  char* name) {
  return FileFromControl(result, list, dir, name);
}

// A name holding ':', '/' or '\' is tried as it stands, even when search is set. A plain name is
// looked for only with search set, in the project directory, the customization folders and then
// the install directory. Outputs are written only on success, and each may be null.
LUDDEN_API int FindFile(const char* name, char* buffer, int search, unsigned int* mode,
                        long long* size, long long* accessTime) {
  try {
    if (!name || !*name)
      return 0;
    std::string found;
    if (std::strpbrk(name, ":/\\")) {
      if (ludden::IsRegularFile(name))
        found = name;
    } else if (search) {
      std::vector<std::string> folders{ludden::ProjectDir()};
      // The view looks into the stored path itself, so that text must not change while the loop
      // cuts it up.
      std::string_view rest = ludden::CustomizationPath();
      while (!rest.empty()) {
        std::size_t semi = rest.find(';');
        folders.emplace_back(rest.substr(0, semi));
        // After the last folder the whole rest is removed, which ends the loop; a closing ';'
        // therefore adds no empty folder.
        rest.remove_prefix(semi == std::string_view::npos ? rest.size() : semi + 1);
      }
      folders.push_back(ludden::InstallDir());
      for (const std::string& folder : folders) {
        if (folder.empty())
          continue;
        std::string candidate = Join(folder, name);
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0) {
          // the first hit decides: a folder of that name is no file
          if (S_ISREG(st.st_mode))
            found = candidate;
          break;
        }
      }
    }
    // A path of 260 characters or more is refused, not cut, because a shortened path would name
    // something else.
    if (found.empty() || found.size() >= ludden::kMaxPath)
      return 0;
    struct stat st {};
    if (stat(found.c_str(), &st) != 0)
      return 0;
    if (buffer)
      CopyName(found, buffer);
    if (mode)
      *mode = static_cast<unsigned int>(st.st_mode);
    if (size)
      *size = static_cast<long long>(st.st_size);
    if (accessTime)
      *accessTime = static_cast<long long>(st.st_atime);
    return 1;
  } catch (const std::exception&) {
    return 0;
  }
}

}  // extern "C"
