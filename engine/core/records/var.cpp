// Project variables: the list in the main block and the variable exports.
#include "core/records/var.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/file/mainblock.h"
#include "corvex.h"

using namespace corvex;

namespace {

// Keeps a project's named integers, doubles and texts in one list and offers typed calls to add,
// read, delete and walk through them. The add functions share Put and the typed readers share
// Lookup; both find a name through projvar_Find, a linear search that first turns the caller's
// buffer to upper case. Names must therefore be passed in writable memory. The list order is the
// order of creation, which projvar_GetFollowing relies on to step from one variable to the next.
VariableList *List() {
  ProjectMainBlock *main = dn_db_Main();
  return main ? &main->variables : nullptr;
}

void Upper(char *name) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char above 127 can have.
  for (char *c = name; *c; ++c)
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
}

bool UsableName(const char *name) {
  if (!name)
    return false;
  std::size_t n = std::strlen(name);
  // The limit of 19 characters leaves room for the terminator in the 20-byte name field.
  return n > 0 && n <= static_cast<std::size_t>(var::kNameLen);
}

// The variable of that name (upper-casing the caller's buffer), or none.
ProjectVariable *Lookup(char *name) {
  if (!UsableName(name))
    return nullptr;
  int previous = -1;
  int at = projvar_Find(name, &previous);
  // A position of 0 or more proves that the list exists, so List() needs no test here. The pointer
  // holds until the list next changes.
  return at >= 0 ? &List()->entries[static_cast<std::size_t>(at)] : nullptr;
}

// Stores a variable of the given type in the place of an existing one of that name, or at
// the end. `fill` sets the value on a copy so that a failure leaves the list unchanged.
template <class Fill> int Put(char *name, int type, Fill &&fill) {
  VariableList *list = List();
  if (!list || !UsableName(name))
    return 1;
  try {
    // Starting from a fresh variable resets the values of the other types when an existing one
    // changes type.
    ProjectVariable v;
    v.type = type;
    int previous = -1;
    // Must run before the name is copied, since the search is what turns it to upper case.
    int at = projvar_Find(name, &previous);
    std::memcpy(v.name, name, std::strlen(name) + 1);
    // Copying a text can run out of memory, so it happens before the list is touched.
    fill(v);
    if (at >= 0)
      list->entries[static_cast<std::size_t>(at)] = std::move(v);
    else
      list->entries.push_back(std::move(v));
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

} // namespace

int projvar_Find(char *name, int *previous) {
  if (previous)
    *previous = -1;
  VariableList *list = List();
  if (!list || !name)
    return -1;
  // Stored names are already in upper case, so the exact comparison below ignores the case of the
  // caller's name.
  Upper(name);
  for (std::size_t i = 0; i < list->entries.size(); ++i)
    if (std::strcmp(list->entries[i].name, name) == 0)
      return static_cast<int>(i);
  if (previous)
    *previous = static_cast<int>(list->entries.size()) - 1;
  return -1;
}

int projvar_AddInt(char *name, int32_t value) {
  return Put(name, var::kInt, [value](ProjectVariable &v) { v.intValue = value; });
}

int projvar_AddDbl(char *name, double value) {
  return Put(name, var::kDouble, [value](ProjectVariable &v) { v.doubleValue = value; });
}

int projvar_AddString(char *name, const char *text) {
  // The project file reads texts up to this length back; a longer one is refused here
  // rather than written into a file that then loses it and every later variable.
  if (text && std::strlen(text) > static_cast<std::size_t>(var::kMaxText))
    return 1;
  // A null text is stored as an empty one, and the variable still gets the text type.
  return Put(name, var::kText, [text](ProjectVariable &v) { v.text = text ? text : ""; });
}

int projvar_GetInt(char *name, int32_t *value) {
  if (value)
    *value = 0;
  ProjectVariable *v = Lookup(name);
  if (!v)
    return 0;
  // Nothing is converted between types: reading a double variable here leaves the value 0 and
  // returns 2, which tells the caller why.
  if (v->type == var::kInt && value)
    *value = v->intValue;
  return v->type;
}

int projvar_GetDbl(char *name, double *value) {
  if (value)
    *value = 0;
  ProjectVariable *v = Lookup(name);
  if (!v)
    return 0;
  if (v->type == var::kDouble && value)
    *value = v->doubleValue;
  return v->type;
}

int projvar_GetString(char *name, int size, char *buffer) {
  if (buffer && size > 0)
    buffer[0] = '\0';
  ProjectVariable *v = Lookup(name);
  if (!v)
    return 0;
  if (v->type == var::kText && buffer && size > 0) {
    // With size 5, the text "ABCDEFG" gives min(7, 4) = 4, so "ABCD" and a terminator are written.
    // A size of 1 yields an empty text.
    std::size_t n = std::min(v->text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, v->text.data(), n);
    buffer[n] = '\0';
  }
  return v->type;
}

int projvar_Delete(char *name) {
  VariableList *list = List();
  if (!list || !UsableName(name))
    return 0;
  int previous = -1;
  int at = projvar_Find(name, &previous);
  if (at < 0)
    return 0;
  // The type is read before the erase, after which this position holds the next variable or none.
  int type = list->entries[static_cast<std::size_t>(at)].type;
  list->entries.erase(list->entries.begin() + at);
  return type;
}

int projvar_GetFollowing(char *name, char *following) {
  VariableList *list = List();
  if (!list || !name)
    return 0;
  std::size_t next = 0;
  // To list all variables, start with an empty name and pass each returned name back until the
  // result is 0. An unknown name also gives 0, so deleting the variable just visited ends the
  // walk.
  if (name[0]) {
    if (!UsableName(name))
      return 0;
    int previous = -1;
    int at = projvar_Find(name, &previous);
    if (at < 0)
      return 0;
    next = static_cast<std::size_t>(at) + 1;
  }
  if (next >= list->entries.size())
    return 0;
  const ProjectVariable &v = list->entries[next];
  // The given name is no longer needed at this point, so one 20-byte buffer can serve as both
  // `name` and `following`.
  if (following)
    std::memcpy(following, v.name, std::strlen(v.name) + 1);
  return v.type;
}

void var_FreeAll() {
  // The swap releases the list's memory as well as its entries.
  if (VariableList *list = List())
    std::vector<ProjectVariable>().swap(list->entries);
}

// ---- Exports: -1 only without a current project (or for a refused text), else 0.

extern "C" {

CORVEX_API int DN_AddIntProjVar(char *name, int32_t value) {
  return Export([&] {
    projvar_AddInt(name, value);
    return 0;
  });
}

CORVEX_API int DN_AddDblProjVar(char *name, double value) {
  return Export([&] {
    projvar_AddDbl(name, value);
    return 0;
  });
}

CORVEX_API int DN_AddStringProjVar(char *name, int32_t /*unused*/, const char *text) {
  return Export([&] {
    // Tested here as well because the result of projvar_AddString is not passed on; this is how
    // the caller learns that a text is too long.
    if (text && std::strlen(text) > static_cast<std::size_t>(var::kMaxText))
      return -1;
    projvar_AddString(name, text);
    return 0;
  });
}

CORVEX_API int DN_GetIntProjVar(char *name, int32_t *value, int32_t *type) {
  return Export([&] {
    // A type of 0 tells an absent variable from one whose value is really 0, as the call returns 0
    // in both cases.
    int t = projvar_GetInt(name, value);
    if (type)
      *type = t;
    return 0;
  });
}

CORVEX_API int DN_GetDblProjVar(char *name, double *value, int32_t *type) {
  return Export([&] {
    int t = projvar_GetDbl(name, value);
    if (type)
      *type = t;
    return 0;
  });
}

CORVEX_API int DN_GetStringProjVar(char *name, int32_t size, int32_t *type, char *buffer) {
  return Export([&] {
    int t = projvar_GetString(name, size, buffer);
    if (type)
      *type = t;
    return 0;
  });
}

CORVEX_API int DN_DelProjVar(char *name, int32_t *type) {
  return Export([&] {
    // The caller gets the type of the variable removed, or 0 when there was none to remove.
    int t = projvar_Delete(name);
    if (type)
      *type = t;
    return 0;
  });
}

CORVEX_API int DN_GetFollowingVar(char *name, char *following, int32_t *type) {
  return Export([&] {
    int t = projvar_GetFollowing(name, following);
    if (type)
      *type = t;
    return 0;
  });
}

} // extern "C"
