// Notification bits and the host's notification procedures.
#include <array>
#include <mutex>
#include <vector>

#include "core/runtime/engine.h"
#include "core/runtime/host.h"

namespace {

// Collects event numbers as bits in one word and hands them as a list to the host's procedures.
// Raising sets bits, a flush lists them and calls the procedures, and NotifyScope clears at its
// start and flushes at its end. While notifications are off, clearing and flushing do nothing, so
// bits pile up until V5NotificationsOnOff turns them on and flushes.
uint32_t g_bits = 0;
int g_notificationsOn = 1;

// Registered procedures, oldest first; delivery walks them newest first. A procedure may
// register another while it is called; that one is first called by the next delivery.
std::mutex g_procLock;
std::vector<DN_NotifyProc> g_procs;

} // namespace

void notify_Raise(int bit) {
  // Bit 0 marks that something was raised: raising 5 leaves 0x21, and a flush lists only 5.
  g_bits |= 1u;
  if (bit >= 0 && bit <= 31)
    g_bits |= 1u << bit;
}

void notify_ClearBits() {
  if (g_notificationsOn)
    g_bits = 0;
}

void notify_Flush(int reason) {
  if (!g_notificationsOn)
    return;
  // Bits 1 to 31 can be listed, so 31 places are just enough.
  std::array<int16_t, 31> list{};
  int count = 0;
  if (g_bits & 1u) {
    for (int bit = 1; bit <= 31; ++bit)
      if (g_bits & (1u << bit))
        list[static_cast<std::size_t>(count++)] = static_cast<int16_t>(bit);
  }
  if (count == 0 && reason == 0)
    return;
  // The procedures are called from a copy with g_procLock released, so one of them can register
  // another without a deadlock or a broken iterator.
  std::vector<DN_NotifyProc> procs;
  {
    std::lock_guard guard(g_procLock);
    try {
      procs = g_procs;
    } catch (...) {
      return;
    }
  }
  for (auto it = procs.rbegin(); it != procs.rend(); ++it)
    if (*it)
      (*it)(reason, count, list.data());
}

uint32_t *notify_GetBits() { return &g_bits; }

int notify_IsOn() { return g_notificationsOn; }

corvex::NotifyScope::NotifyScope(int reason) : reason_(reason) { notify_ClearBits(); }
corvex::NotifyScope::~NotifyScope() { notify_Flush(reason_); }

extern "C" {

CORVEX_API int V5SetNotifyProc(DN_NotifyProc proc) {
  return corvex::ExportAnyTime([&] {
    try {
      std::lock_guard guard(g_procLock);
      g_procs.push_back(proc);
      return 1;
    } catch (...) {
      return 0;
    }
  });
}

CORVEX_API int V5SetNotification(int32_t bit) {
  return corvex::ExportAnyTime([&] {
    notify_ClearBits();
    notify_Raise(bit);
    notify_Flush(0);
    return 0;
  });
}

CORVEX_API uint32_t *V5GetNotifications(void) {
  corvex::EngineLock lock;
  return notify_GetBits();
}

CORVEX_API int V5ClearNotifications(void) {
  return corvex::ExportAnyTime([] {
    notify_ClearBits();
    return 0;
  });
}

CORVEX_API int V5NotificationsOnOff(int32_t on) {
  return corvex::ExportAnyTime([&] {
    int previous = g_notificationsOn;
    g_notificationsOn = on;
    notify_Flush(0);
    return previous;
  });
}

} // extern "C"
