// An initialised Wendrel header whose nodes are freed at the end of the scope.
#pragma once

#include "wendrel.h"

struct OwnedWendrel {
  Wendrel w{};
  OwnedWendrel() { WDRL_InitializeWendrel(&w); }
  ~OwnedWendrel() { WDRL_DeleteWendrel(&w); }
  OwnedWendrel(const OwnedWendrel &) = delete;
  OwnedWendrel &operator=(const OwnedWendrel &) = delete;
  Wendrel *operator->() { return &w; }
  Wendrel *get() { return &w; }
};
