/*
 * Turns values, strings and class-tagged objects into a flat little-endian byte stream and back.
 * Writing appends to the caller's string, while reading moves m_pos forward through the input and
 * throws CQBArchiveException when the bytes run out or do not fit. Classes are named in full once
 * and then referred to by index. Both directions number the classes from their own counter, so a
 * file can be read only if the reads follow the same order as the writes.
 */
#include <harlowe/archive.h>

#include <string>

namespace {

constexpr std::uint16_t kNullTag = 0;
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassTag = 0x8000;
constexpr std::uint16_t kBigObjectTag = 0x7FFF;
constexpr std::uint32_t kBigClassTag = 0x80000000u;
constexpr std::size_t kMaxClassName = 64;

}  // namespace

CObject::~CObject() = default;

const char* CObject::GetRuntimeClassName() const { return "CObject"; }

// The base class stores no fields, so an object whose class does not override this leaves only its
// class tag in the archive.
void CObject::Serialize(CQBArchive&) {}

CQBArchiveException::CQBArchiveException(Cause cause, const std::string& what)
    : std::runtime_error(what), m_cause(cause) {}

// Only the address is kept, so the string must outlive the archive.
CQBArchive::CQBArchive(std::string& out) : m_out(&out) {}

// An archive made this way is for the Read calls: m_out is not set here, and the Write calls go
// straight through it.
CQBArchive::CQBArchive(std::string_view data) : m_in(data) {}

CQBArchive::~CQBArchive() = default;

void CQBArchive::WriteU8(std::uint8_t v) { m_out->push_back(static_cast<char>(v)); }

void CQBArchive::WriteU16(std::uint16_t v) {
  WriteU8(static_cast<std::uint8_t>(v & 0xFF));
  WriteU8(static_cast<std::uint8_t>(v >> 8));
}

void CQBArchive::WriteU32(std::uint32_t v) {
  WriteU16(static_cast<std::uint16_t>(v & 0xFFFF));
  WriteU16(static_cast<std::uint16_t>(v >> 16));
}

void CQBArchive::WriteI32(std::int32_t v) { WriteU32(static_cast<std::uint32_t>(v)); }

// Lengths up to 254 take one byte, and 0xFF says that a longer form follows. A length of 300 is
// written as FF 2C 01. From 65534 on the 32-bit form is used, because a 16-bit FFFE is what
// ReadString takes for a wide-character string and FFFF is the escape to 32 bits.
void CQBArchive::WriteString(std::string_view s) {
  const std::size_t n = s.size();
  if (n < 0xFF) {
    WriteU8(static_cast<std::uint8_t>(n));
  } else if (n < 0xFFFE) {
    WriteU8(0xFF);
    WriteU16(static_cast<std::uint16_t>(n));
  } else {
    WriteU8(0xFF);
    WriteU16(0xFFFF);
    WriteU32(static_cast<std::uint32_t>(n));
  }
  m_out->append(s.data(), n);
}

// 0xFFFF is the escape to the 32-bit form, so a count of exactly 65535 has to take the long form
// too.
void CQBArchive::WriteCount(std::uint32_t n) {
  if (n < 0xFFFF) {
    WriteU16(static_cast<std::uint16_t>(n));
  } else {
    WriteU16(0xFFFF);
    WriteU32(n);
  }
}

// The first object of a class writes FFFF, the schema and the name; later ones write only the
// class index with the top bit set, so index 1 becomes 8001. ReadClassTag refuses names of 64
// bytes or more.
void CQBArchive::WriteObject(CObject& ob, std::uint16_t schema) {
  const std::string name = ob.GetRuntimeClassName();
  auto found = m_storeClasses.find(name);
  if (found == m_storeClasses.end()) {
    WriteU16(kNewClassTag);
    WriteU16(schema);
    WriteU16(static_cast<std::uint16_t>(name.size()));
    m_out->append(name);
    m_storeClasses.emplace(name, m_storeCount++);
  } else if (found->second < kBigObjectTag) {
    WriteU16(static_cast<std::uint16_t>(kClassTag | found->second));
  } else {
    WriteU16(kBigObjectTag);
    WriteU32(kBigClassTag | found->second);
  }
  m_storeCount++;  // the object's own index
  ob.Serialize(*this);
}

// Called before bytes are taken. It compares with what is left instead of adding to m_pos, so a
// huge n cannot wrap around.
void CQBArchive::Need(std::size_t n) {
  if (Remaining() < n) {
    throw CQBArchiveException(CQBArchiveException::endOfFile,
                              "the file ends early (at byte " + std::to_string(m_pos) + ")");
  }
}

std::uint8_t CQBArchive::ReadU8() {
  Need(1);
  return static_cast<std::uint8_t>(m_in[m_pos++]);
}

std::uint16_t CQBArchive::ReadU16() {
  Need(2);
  // The cast to an unsigned byte comes first because char may be signed, and a byte such as 0xFF
  // would then spread ones into the high half.
  const std::uint16_t lo = static_cast<std::uint8_t>(m_in[m_pos]);
  const std::uint16_t hi = static_cast<std::uint8_t>(m_in[m_pos + 1]);
  m_pos += 2;
  return static_cast<std::uint16_t>(lo | (hi << 8));
}

std::uint32_t CQBArchive::ReadU32() {
  // Two statements fix the order of the reads; inside one expression the halves could be read in
  // either order.
  const std::uint32_t lo = ReadU16();
  const std::uint32_t hi = ReadU16();
  return lo | (hi << 16);
}

std::int32_t CQBArchive::ReadI32() { return static_cast<std::int32_t>(ReadU32()); }

std::string CQBArchive::ReadString() {
  const std::size_t at = m_pos;
  std::uint32_t n = ReadU8();
  if (n == 0xFF) {
    n = ReadU16();
    if (n == 0xFFFE) {
      throw CQBArchiveException(CQBArchiveException::badString,
                                "wide-character string at byte " + std::to_string(at));
    }
    if (n == 0xFFFF) n = ReadU32();
  }
  // Without this check substr would quietly cut the string short instead of reporting a damaged
  // length.
  Need(n);
  std::string s(m_in.substr(m_pos, n));
  m_pos += n;
  return s;
}

std::uint32_t CQBArchive::ReadCount(std::size_t minItemSize) {
  const std::size_t at = m_pos;
  std::uint32_t n = ReadU16();
  if (n == 0xFFFF) n = ReadU32();
  // Refuses a count that the remaining bytes cannot hold, before a caller sizes anything by it.
  // With 10 bytes left and items of at least 4, a count of 3 fails because 10 / 4 is 2. Dividing
  // avoids an overflowing product, and a minItemSize of 0 turns the check off.
  if (minItemSize > 0 && n > Remaining() / minItemSize) {
    throw CQBArchiveException(CQBArchiveException::endOfFile,
                              "count " + std::to_string(n) + " at byte " + std::to_string(at) +
                                  " is larger than the rest of the file");
  }
  return n;
}

// Reads only the tag in front of an object; the object's fields stay for the caller. Passing means
// that the class is className and, where the class is first named, that its schema matches.
void CQBArchive::ReadClassTag(std::string_view className, std::uint16_t schema) {
  const std::size_t at = m_pos;
  const std::uint16_t tag = ReadU16();
  if (tag == kNewClassTag) {
    const std::uint16_t fileSchema = ReadU16();
    const std::uint16_t len = ReadU16();
    if (len >= kMaxClassName) {
      throw CQBArchiveException(CQBArchiveException::badClass,
                                "class name too long at byte " + std::to_string(at));
    }
    Need(len);
    std::string name(m_in.substr(m_pos, len));
    m_pos += len;
    if (name != className) {
      throw CQBArchiveException(CQBArchiveException::badClass,
                                "class \"" + name + "\" at byte " + std::to_string(at) + " where " +
                                    std::string(className) + " was expected");
    }
    if (fileSchema != schema) {
      throw CQBArchiveException(CQBArchiveException::badSchema,
                                "schema " + std::to_string(fileSchema) + " of class " + name +
                                    " at byte " + std::to_string(at));
    }
    // The class takes the next index, the number that later tags use in place of its name.
    m_loadClasses.emplace(m_loadCount++, std::move(name));
    return;
  }
  std::uint32_t index = 0;
  bool isClass = false;
  // Tested before the class bit: 7FFF has that bit clear and would otherwise pass for a reference
  // to an object.
  if (tag == kBigObjectTag) {
    const std::uint32_t big = ReadU32();
    isClass = (big & kBigClassTag) != 0;
    index = big & ~kBigClassTag;
  } else {
    isClass = (tag & kClassTag) != 0;
    index = tag & ~kClassTag;
  }
  if (!isClass) {
    // Null objects and references to objects read earlier: a template never holds them.
    throw CQBArchiveException(CQBArchiveException::badIndex,
                              std::string(tag == kNullTag ? "null object" : "shared object reference") +
                                  " at byte " + std::to_string(at));
  }
  auto found = m_loadClasses.find(index);
  if (found == m_loadClasses.end()) {
    throw CQBArchiveException(CQBArchiveException::badIndex,
                              "unknown class index " + std::to_string(index) + " at byte " +
                                  std::to_string(at));
  }
  if (found->second != className) {
    throw CQBArchiveException(CQBArchiveException::badClass,
                              "class \"" + found->second + "\" at byte " + std::to_string(at) +
                                  " where " + std::string(className) + " was expected");
  }
}
