#pragma once
// The object archive of report templates: the little-endian layout of the
// class library's archive (class tags, back-references, counted strings),
// enough for the report record classes.

#include <harlowe/export.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CQBArchive;

// Base of the serializable report classes.
class HARLOWE_API CObject {
 public:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
  virtual ~CObject();
  // Name under which the archive stores the class.
  virtual const char* GetRuntimeClassName() const;
  virtual void Serialize(CQBArchive& ar);
};

// Thrown by a loading archive when the data cannot be read as the expected objects.
class HARLOWE_API CQBArchiveException : public std::runtime_error {
 public:
  enum Cause { endOfFile, badClass, badSchema, badIndex, badString };
  CQBArchiveException(Cause cause, const std::string& what);
  Cause GetCause() const { return m_cause; }

 private:
  Cause m_cause;
};

class HARLOWE_API CQBArchive {
 public:
  // A storing archive appends to `out`.
  explicit CQBArchive(std::string& out);
  // A loading archive reads `data`, which must outlive it.
  explicit CQBArchive(std::string_view data);
  CQBArchive(const CQBArchive&) = delete;
  CQBArchive& operator=(const CQBArchive&) = delete;
  ~CQBArchive();

  bool IsStoring() const { return m_out != nullptr; }
  bool IsLoading() const { return m_out == nullptr; }
  // Bytes not yet read.
  std::size_t Remaining() const { return m_in.size() - m_pos; }
  std::size_t Position() const { return m_pos; }

  void WriteU8(std::uint8_t v);
  void WriteU16(std::uint16_t v);
  void WriteU32(std::uint32_t v);
  void WriteI32(std::int32_t v);
  void WriteString(std::string_view s);
  // WORD count, or WORD 0xFFFF and a DWORD from 0xFFFF on.
  void WriteCount(std::uint32_t n);
  // Class tag (first time in full, later as a back-reference), then the object itself.
  void WriteObject(CObject& ob, std::uint16_t schema);

  std::uint8_t ReadU8();
  std::uint16_t ReadU16();
  std::uint32_t ReadU32();
  std::int32_t ReadI32();
  std::string ReadString();
  // A count, checked against what is left: every counted item takes at least `minItemSize` bytes.
  std::uint32_t ReadCount(std::size_t minItemSize);
  // Reads one object that must be of class `className` with the given schema;
  // `make` creates the empty object that then loads itself.
  template <class T>
  std::unique_ptr<T> ReadObject(std::string_view className, std::uint16_t schema) {
    ReadClassTag(className, schema);
    auto ob = std::make_unique<T>();
    m_loadCount++;  // the object takes the next index
    ob->Serialize(*this);
    return ob;
  }

 private:
  void Need(std::size_t n);
  void ReadClassTag(std::string_view className, std::uint16_t schema);

  std::string* m_out = nullptr;
  std::string_view m_in;
  std::size_t m_pos = 0;
  // Storing: index of every class written so far (classes and objects share one count).
  std::unordered_map<std::string, std::uint32_t> m_storeClasses;
  std::uint32_t m_storeCount = 1;
  // Loading: index -> class name for classes; objects only advance the count.
  std::unordered_map<std::uint32_t, std::string> m_loadClasses;
  std::uint32_t m_loadCount = 1;
};
