#pragma once
// The editor's list of byte records: a doubly linked list with a cursor, used
// for every page's rows and every page's undo history. A record that cannot
// be copied for want of memory is refused (0) and the list stays as it was. Records handed in are
// copied; records handed out point into the list's own copy and stay valid
// until that record is replaced or deleted.

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace trackel3d {

class RowList {
 public:
  struct Node {
    int tag = 0;
    std::vector<unsigned char> data;
    std::unique_ptr<Node> next;
    Node* prev = nullptr;
  };

  RowList() = default;
  ~RowList();
  RowList(const RowList&) = delete;
  RowList& operator=(const RowList&) = delete;

  // Empties the list; the limit stays as it was.
  void Init();
  // Before the cursor (which then names the new record); on an empty list the
  // first record. Refused (0) for size 0 or without a cursor on a non-empty
  // list. Beyond a limit of 1 or more the tail record is dropped.
  int Insert(int tag, int size, const void* data);
  // After the tail, the cursor left where it was; refused (0) when a limit
  // is reached. Size 0 appends an empty record with tag 0.
  int Append(int tag, int size, const void* data);
  // The cursor record's tag and data; size 0 empties it. 0 without a cursor.
  int Replace(int tag, int size, const void* data);
  // Deletes the cursor record; the cursor moves to the next record, else the
  // previous one. Answers the new count (0 also when there was no cursor).
  int Delete();
  // Deletes from the tail down to n records when 1 <= n < count; the limit
  // becomes n in every case (below 1: no limit).
  void SetLimit(int n);
  void Clear();
  const Node* Next();
  const Node* Prev();
  // The cursor to the record at index (0 or below: the head; past the end: none).
  const Node* GoTo(int index);
  void GetCurrent(int* tag, int* size, const void** data) const;
  // The record at index without moving the cursor; null (and zeros) when there is none.
  const void* GetAt(int index, int* tag, int* size) const;
  // Copies the source record in before the destination, then deletes the
  // source. Nothing moves when either index has no record. Answers the count.
  int Move(int destination, int source);

  int Count() const { return count_; }
  int Limit() const { return limit_; }
  bool HasCursor() const { return cursor_ != nullptr; }
  // The cursor's index, -1 without one.
  int CursorIndex() const;

  // Walking without the cursor.
  Node* Head() const { return head_.get(); }
  Node* NodeAt(int index) const;

 private:
  int InsertCopy(int tag, int size, const void* data);
  std::unique_ptr<Node> MakeNode(int tag, int size, const void* data) const;
  void LinkAfterTail(std::unique_ptr<Node> node);

  int count_ = 0;
  int limit_ = 0;
  Node* cursor_ = nullptr;
  std::unique_ptr<Node> head_;
  Node* tail_ = nullptr;
};

// Typed access to records of one layout (plain structs, copied byte for byte).
template <class R>
bool ReadRecord(const RowList::Node* node, R& out) {
  static_assert(std::is_trivially_copyable_v<R>);
  if (!node || node->data.size() != sizeof(R)) return false;
  std::memcpy(&out, node->data.data(), sizeof(R));
  return true;
}

template <class R>
void WriteRecord(RowList::Node* node, const R& row) {
  static_assert(std::is_trivially_copyable_v<R>);
  node->data.resize(sizeof(R));
  std::memcpy(node->data.data(), &row, sizeof(R));
}

// The record at the list's cursor.
template <class R>
bool ReadCurrentRecord(const RowList& list, R& out) {
  int tag = 0, size = 0;
  const void* data = nullptr;
  list.GetCurrent(&tag, &size, &data);
  if (!data || size != static_cast<int>(sizeof(R))) return false;
  std::memcpy(&out, data, sizeof(R));
  return true;
}

template <class R>
bool ReadRecordAt(const RowList& list, int index, R& out) {
  return ReadRecord(list.NodeAt(index), out);
}

// The records of a page's rows without the trailing row, and their write-back
// over the same rows.
template <class R>
std::vector<R> DataRecords(const RowList& list) {
  std::vector<R> rows;
  for (const RowList::Node* node = list.Head(); node && node->next; node = node->next.get()) {
    R row;
    if (ReadRecord(node, row)) rows.push_back(row);
  }
  return rows;
}

template <class R>
void WriteRecords(RowList& list, const std::vector<R>& rows) {
  RowList::Node* node = list.Head();
  for (const R& row : rows) {
    if (!node || !node->next) break;
    WriteRecord(node, row);
    node = node->next.get();
  }
}

}  // namespace trackel3d
