// The editor's record list.

#include "row_list.h"

#include <new>

namespace trackel3d {

// Chains nodes so that each owns the one after it and head_ owns the first, while prev, tail_ and
// cursor_ are plain pointers that own nothing. Insert, Replace and Delete act at the cursor, so
// callers place it first with GoTo, Next or Prev; Append works at the tail. SetLimit, Clear and
// Move are built on Delete, which keeps links, tail, count and cursor in step.
RowList::~RowList() { Init(); }

void RowList::Init() {
  // Unlinks from the tail so a long list is not freed recursively.
  while (tail_) {
    Node* prev = tail_->prev;
    if (prev)
      prev->next.reset();
    else
      head_.reset();
    tail_ = prev;
  }
  count_ = 0;
  cursor_ = nullptr;
}

std::unique_ptr<RowList::Node> RowList::MakeNode(int tag, int size, const void* data) const {
  auto node = std::make_unique<Node>();
  node->tag = tag;
  if (size > 0 && data) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    node->data.assign(bytes, bytes + size);
  }
  return node;
}

void RowList::LinkAfterTail(std::unique_ptr<Node> node) {
  Node* raw = node.get();
  raw->prev = tail_;
  if (tail_)
    tail_->next = std::move(node);
  else
    head_ = std::move(node);
  tail_ = raw;
  ++count_;
}

int RowList::Insert(int tag, int size, const void* data) {
  try {
    // MakeNode is the step that allocates, and InsertCopy calls it before touching a link, so a
    // failed allocation leaves the list unchanged.
    return InsertCopy(tag, size, data);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int RowList::InsertCopy(int tag, int size, const void* data) {
  if (size <= 0) return 0;
  if (count_ == 0) {
    auto node = MakeNode(tag, size, data);
    cursor_ = node.get();
    LinkAfterTail(std::move(node));
    return 1;
  }
  if (!cursor_) return 0;
  auto node = MakeNode(tag, size, data);
  Node* raw = node.get();
  Node* before = cursor_->prev;
  raw->prev = before;
  cursor_->prev = raw;
  if (before) {
    // The new node takes over the rest of the chain first; linking it in before that would free
    // the records behind it.
    node->next = std::move(before->next);
    before->next = std::move(node);
  } else {
    node->next = std::move(head_);
    head_ = std::move(node);
  }
  cursor_ = raw;
  ++count_;
  // With limit 3, inserting X before B in A, B, C gives A, X, B, C; C is dropped and the cursor
  // returns to X.
  if (limit_ >= 1 && count_ > limit_) {
    const bool newIsTail = tail_ == raw;
    cursor_ = tail_;
    Delete();
    if (!newIsTail) cursor_ = raw;
  }
  return 1;
}

int RowList::Append(int tag, int size, const void* data) {
  if (limit_ >= 1 && count_ >= limit_) return 0;
  // The first record goes through Insert, so the cursor lands on it and a size of 0 is refused.
  if (count_ == 0) return Insert(tag, size, data);
  try {
    LinkAfterTail(MakeNode(size > 0 ? tag : 0, size, data));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

int RowList::Replace(int tag, int size, const void* data) {
  if (!cursor_) return 0;
  if (size <= 0) {
    cursor_->data.clear();
    cursor_->data.shrink_to_fit();
    cursor_->tag = 0;
    return 1;
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  try {
    // Copied in full before the swap, so a failed allocation leaves the old bytes and tag.
    std::vector<unsigned char> copy(bytes, bytes + size);
    cursor_->data.swap(copy);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  cursor_->tag = tag;
  return 1;
}

int RowList::Delete() {
  if (!cursor_) return 0;
  Node* gone = cursor_;
  // Both neighbours are read before the unlinking, since moving gone->next into its place destroys
  // gone.
  Node* prev = gone->prev;
  Node* next = gone->next.get();
  cursor_ = next ? next : prev;
  if (next)
    next->prev = prev;
  else
    tail_ = prev;
  if (prev)
    prev->next = std::move(gone->next);  // frees gone
  else
    head_ = std::move(gone->next);
  --count_;
  return count_;
}

void RowList::SetLimit(int n) {
  if (n >= 1 && n < count_) {
    Node* keep = cursor_;
    // Is the cursor among the records that go?
    bool cursorGoes = false;
    {
      // The record at index n is the first to go. With 5 records, n = 3 and the cursor on index 4,
      // the cursor ends on index 2.
      const Node* walk = NodeAt(n);
      for (; walk; walk = walk->next.get())
        if (walk == keep) cursorGoes = true;
    }
    while (count_ > n) {
      cursor_ = tail_;
      Delete();
    }
    cursor_ = cursorGoes ? tail_ : keep;
  }
  limit_ = n;
}

void RowList::Clear() {
  cursor_ = tail_;
  while (count_ > 0) {
    cursor_ = tail_;
    Delete();
  }
  cursor_ = nullptr;
}

const RowList::Node* RowList::Next() {
  // Stepping past the tail leaves no cursor, and the step after that starts at the head again.
  cursor_ = cursor_ ? cursor_->next.get() : head_.get();
  return cursor_;
}

const RowList::Node* RowList::Prev() {
  cursor_ = cursor_ ? cursor_->prev : tail_;
  return cursor_;
}

const RowList::Node* RowList::GoTo(int index) {
  cursor_ = head_.get();
  for (int i = 0; i < index && cursor_; ++i) cursor_ = cursor_->next.get();
  return cursor_;
}

void RowList::GetCurrent(int* tag, int* size, const void** data) const {
  if (tag) *tag = cursor_ ? cursor_->tag : 0;
  if (size) *size = cursor_ ? static_cast<int>(cursor_->data.size()) : 0;
  if (data) *data = cursor_ && !cursor_->data.empty() ? cursor_->data.data() : nullptr;
}

RowList::Node* RowList::NodeAt(int index) const {
  if (index < 0) return nullptr;
  Node* node = head_.get();
  for (int i = 0; i < index && node; ++i) node = node->next.get();
  return node;
}

const void* RowList::GetAt(int index, int* tag, int* size) const {
  const Node* node = NodeAt(index);
  if (tag) *tag = node ? node->tag : 0;
  if (size) *size = node ? static_cast<int>(node->data.size()) : 0;
  return node && !node->data.empty() ? node->data.data() : nullptr;
}

int RowList::Move(int destination, int source) {
  const Node* from = NodeAt(source);
  if (!from || !NodeAt(destination)) return count_;
  const int tag = from->tag;
  std::vector<unsigned char> copy;
  try {
    copy = from->data;
  } catch (const std::bad_alloc&) {
    return count_;
  }
  GoTo(destination);
  if (!Insert(tag, static_cast<int>(copy.size()), copy.data())) return count_;
  // The copy pushes a source behind it down by one: in A, B, C, D, Move(1, 3) gives A, D, B, C, D
  // and the old D is at index 4. Moving towards the tail leaves the source index unchanged.
  GoTo(destination < source ? source + 1 : source);
  return Delete();
}

int RowList::CursorIndex() const {
  int index = 0;
  for (const Node* node = head_.get(); node; node = node->next.get(), ++index)
    if (node == cursor_) return index;
  return -1;
}

}  // namespace trackel3d
