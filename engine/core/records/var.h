// Project variables: named integers, doubles and texts kept with a project, in order of
// creation. Names are kept in upper case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvex::var {
constexpr int kInt = 1;
constexpr int kDouble = 2;
constexpr int kText = 3;
constexpr int kNameLen = 19;    // longer names are ignored
constexpr int kMaxText = 2999;  // longest text the project file reads back
} // namespace corvex::var

struct ProjectVariable {
  int32_t type = 0;     // corvex::var::kInt, kDouble, kText
  char name[20] = {};   // upper case, terminated
  int32_t intValue = 0;
  double doubleValue = 0;
  std::string text;
};

struct VariableList {
  std::vector<ProjectVariable> entries; // in order of creation
};

// Turns `name` to upper case in place; position of the variable, or -1. `previous` gets
// the position before it (-1 for the first), or the last position when the name is absent.
int projvar_Find(char *name, int *previous);
// A name of 0 or 20 and more characters is ignored (result 1); an existing variable takes
// the new type and value in its place. 0 stored, 1 not stored (memory, name, or a text of
// more than corvex::var::kMaxText characters).
int projvar_AddInt(char *name, int32_t value);
int projvar_AddDbl(char *name, double value);
int projvar_AddString(char *name, const char *text);
// The type (0 when absent); the value when the type matches, else 0.
int projvar_GetInt(char *name, int32_t *value);
int projvar_GetDbl(char *name, double *value);
// The buffer is emptied first; a text is cut to size - 1 characters.
int projvar_GetString(char *name, int size, char *buffer);
// Type of the removed variable, 0 when absent.
int projvar_Delete(char *name);
// Type of the variable after the named one (the first for an empty name); its name goes
// into `following` (20 bytes). 0 when there is none or the name is absent.
int projvar_GetFollowing(char *name, char *following);
void var_FreeAll();
