// Project life cycle: emptying a project, starting a new one from the prototype, taking
// its lock for a read, and the slot switch of the exports that replace a context's project.
#pragma once

#include <cstdint>

// Empties the current project: undo ring emptied (size kept), references closed and
// unlinked, tables freed, dirty 0, the new-project defaults under "noname", the lock file
// deleted when it is free for this user, lock path and lockHeld cleared; bit 2 raised.
void dn_db_ResetProject();
// A fresh project from the prototype under `path`; its lock taken when `path` is not empty
// (lockState 3 unless another user or a write failure says otherwise). -1 only when the
// new-project defaults failed.
int dn_db_StartNewProject(const char *path, int32_t *lockState);
// Makes the lock path of `path` the project's and takes the lock; 1, or 0 when the project
// is busy (or, forWriting, locked by another user) with the lock state in `state`.
int dn_db_LockForRead(const char *path, int forWriting, int32_t *state);

namespace corvex {

// The slot switch of the exports that put another project into the current context: the
// context's use of its slot is released; when others still hold the slot, the context
// gets a fresh slot (selected and initialised), otherwise it keeps the slot. The context's
// use is added back when the switch goes out of scope, on every path.
class SlotSwitch {
public:
  SlotSwitch();
  ~SlotSwitch();
  SlotSwitch(const SlotSwitch &) = delete;
  SlotSwitch &operator=(const SlotSwitch &) = delete;

  bool ok() const { return ok_; }
  // True when the context kept its slot (the caller empties the project).
  bool kept() const { return kept_; }

private:
  bool ok_ = false;
  bool kept_ = false;
};

} // namespace corvex
