// Point bodies from blocks: each slot keeps its block in front of the body, a freed slot
// joins its block's free list, and a block with no body left is freed, except the one new
// bodies are taken from.
#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>

#include <sanitizer/asan_interface.h>

#include "core/records/rec_body.h"

namespace {

// The block in front of each body, padded so that the body keeps the heap's alignment.
constexpr std::size_t kFront = alignof(std::max_align_t);
static_assert(kFront >= sizeof(void *) * 2);
constexpr std::size_t kSlotBytes = kFront + (sizeof(PointBody) + kFront - 1) / kFront * kFront;
constexpr int kSlotsPerBlock = 256;

struct PointBlock {
  PointBlock *prev = nullptr; // in the list of blocks with a free slot
  PointBlock *next = nullptr;
  unsigned char *free = nullptr; // freed slots; each links the next after its block word
  int live = 0;                  // bodies in use
  int used = 0;                  // slots handed out from the start
  bool listed = false;
  alignas(std::max_align_t) unsigned char slots[kSlotsPerBlock][kSlotBytes];
};

struct PointPool {
  std::mutex lock;
  PointBlock *current = nullptr; // bodies are taken from here; kept while it is empty
  PointBlock *open = nullptr;    // other blocks with a free slot
};

constinit PointPool g_pool;

void List(PointBlock *b) {
  b->prev = nullptr;
  b->next = g_pool.open;
  if (g_pool.open)
    g_pool.open->prev = b;
  g_pool.open = b;
  b->listed = true;
}

void Unlist(PointBlock *b) {
  if (b->prev)
    b->prev->next = b->next;
  else
    g_pool.open = b->next;
  if (b->next)
    b->next->prev = b->prev;
  b->prev = b->next = nullptr;
  b->listed = false;
}

} // namespace

void *PointBody::operator new(std::size_t size) {
  if (size != sizeof(PointBody))
    return ::operator new(size);
  std::lock_guard<std::mutex> hold(g_pool.lock);
  PointBlock *b = g_pool.current;
  if (!b || (!b->free && b->used == kSlotsPerBlock)) {
    if (g_pool.open) {
      b = g_pool.open;
      Unlist(b);
    } else {
      b = new PointBlock;
    }
    g_pool.current = b;
  }
  unsigned char *slot = b->free;
  if (slot) {
    std::memcpy(&b->free, slot + sizeof(void *), sizeof(void *));
  } else {
    slot = b->slots[b->used++];
    std::memcpy(slot, &b, sizeof(void *));
  }
  ++b->live;
  ASAN_UNPOISON_MEMORY_REGION(slot + kFront, sizeof(PointBody));
  return slot + kFront;
}

void PointBody::operator delete(void *p, std::size_t size) noexcept {
  if (!p)
    return;
  if (size != sizeof(PointBody)) {
    ::operator delete(p, size);
    return;
  }
  unsigned char *slot = static_cast<unsigned char *>(p) - kFront;
  PointBlock *b = nullptr;
  std::memcpy(&b, slot, sizeof(void *));
  ASAN_POISON_MEMORY_REGION(p, sizeof(PointBody)); // a freed body stays out of reach
  std::lock_guard<std::mutex> hold(g_pool.lock);
  std::memcpy(slot + sizeof(void *), &b->free, sizeof(void *));
  b->free = slot;
  --b->live;
  if (b == g_pool.current)
    return;
  if (b->live == 0) {
    if (b->listed)
      Unlist(b);
    delete b;
  } else if (!b->listed) {
    List(b);
  }
}
