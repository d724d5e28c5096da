// Record bodies in the project file.
#include "core/file/body_codec.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "core/file/body_read.h"
#include "core/records/nka.h"
#include "core/records/rec.h"

using namespace corvex;
namespace fld = corvex::field;
using corvex::io::Get;
using corvex::io::GetBytes;
using corvex::io::Put;
using corvex::io::PutBytes;
using namespace recio;

namespace {

// Reading context of one body.
struct In {
  BinStream *s;
  int32_t version;
  int32_t *error;

  // False (and error 12) when `bytes` more bytes cannot be in the rest of the file.
  bool Fits(int64_t bytes) const {
    // A negative count, as a damaged length field may give, is refused here too, so callers can
    // pass a size from the file as it stands.
    if (bytes >= 0 && bytes <= stream_Remaining(s))
      return true;
    if (error)
      *error = 12;
    return false;
  }
  template <class T> T get() const { return Get<T>(s); }
  void bytes(void *data, std::size_t n) const { GetBytes(s, data, n); }
  void skip(std::size_t n) const { corvex::io::SkipBytes(s, n); }
  // A text of `n` bytes, up to its first zero byte; one whose storage cannot be had is
  // read and dropped.
  void text(std::string *out, std::size_t n) const {
    try {
      out->resize(n);
    } catch (const std::bad_alloc &) {
      skip(n);
      return;
    }
    bytes(out->data(), n);
    // Five bytes "ab", zero, "cd" give the text "ab", yet all five are taken from the stream, so
    // the next field starts in the right place.
    out->resize(strnlen(out->c_str(), n));
  }
};

// Reading context of one body decoded from bytes of the file held in memory, from `start`
// to `end`, with `rest` bytes of the file from `start` on. A field that runs past `end`
// reads as zero and marks the read `over`: the body is then read again from the stream.
struct BufferIn {
  // Two limits apply. Fits measures against `rest`, the bytes left in the file, and refuses a
  // damaged body; the readers measure against `end`, the bytes held in memory, and only mark the
  // read `over`.
  const unsigned char *start;
  const unsigned char *p;
  const unsigned char *end;
  int64_t rest;
  int32_t version;
  int32_t *error;
  bool over = false;

  bool Fits(int64_t bytes) const {
    // `rest` counts from `start`, so what was already read comes off: with rest 100 and 16 bytes
    // read, 84 more may be asked for.
    if (bytes >= 0 && bytes <= rest - (p - start))
      return true;
    if (error)
      *error = 12;
    return false;
  }
  template <class T> T get() {
    using U = typename corvex::io::detail::Bits<sizeof(T)>::type;
    T value{};
    if (end - p < static_cast<std::ptrdiff_t>(sizeof(T))) {
      over = true;
      // Moving to the end makes each later read of one byte or more fail as well, so no later
      // field is taken from a wrong place.
      p = end;
      return value;
    }
    const U bits = corvex::io::detail::Unpack<U>(p, std::make_index_sequence<sizeof(T)>{});
    std::memcpy(&value, &bits, sizeof value);
    p += sizeof(T);
    return value;
  }
  void bytes(void *data, std::size_t n) {
    if (static_cast<std::size_t>(end - p) < n) {
      over = true;
      p = end;
      // Zeroed so that the code decoding the body never works on unset bytes before the read is
      // thrown away.
      std::memset(data, 0, n);
      return;
    }
    std::memcpy(data, p, n);
    p += n;
  }
  void skip(std::size_t n) {
    if (static_cast<std::size_t>(end - p) < n) {
      over = true;
      p = end;
      return;
    }
    p += n;
  }
  void text(std::string *out, std::size_t n) {
    if (static_cast<std::size_t>(end - p) < n) {
      skip(n); // past the bytes held: read again from the stream
      return;
    }
    const char *at = reinterpret_cast<const char *>(p); // up to its first zero byte
    try {
      out->assign(at, strnlen(at, n));
    } catch (const std::bad_alloc &) {
    }
    // The cursor moves on even when the text could not be stored, so the fields after it are still
    // read from their own places.
    p += n;
  }
};

// ---- Field writers: through the stream, or packed into a buffer the stream reserved for
// the whole body.

struct StreamOut {
  // StreamOut and BufferOut offer the same put and bytes, so one template fixes the order of the
  // fields for both ways of writing.
  BinStream *s;
  template <class T> void put(T value) { Put<T>(s, value); }
  void bytes(const void *data, std::size_t n) { PutBytes(s, data, n); }
};

// Keeps no end of its own: the caller must have set aside enough bytes beforehand, as WritePoint
// does with recio_PointRoom.
struct BufferOut {
  unsigned char *p;
  template <class T> void put(T value) {
    using U = typename corvex::io::detail::Bits<sizeof(T)>::type;
    U bits;
    std::memcpy(&bits, &value, sizeof bits);
    corvex::io::detail::Pack(p, bits, std::make_index_sequence<sizeof(T)>{});
    p += sizeof(T);
  }
  void bytes(const void *data, std::size_t n) {
    std::memcpy(p, data, n);
    p += n;
  }
};

// ---- Common start and texts

template <class Out>
void HeaderTo(Out &out, const RecordBody &b, uint16_t count, uint32_t presence) {
  // Sixteen bytes in all (2+2+2+1+1+4+4), the amount recio_ReadRecord asks for before it reads a
  // start. Count and presence are passed in because a TEXT writes a capped count, and POINT and
  // TEXT write other presence bits than they hold in memory.
  out.template put<uint16_t>(count);
  out.template put<uint16_t>(b.h.group);
  out.template put<int16_t>(b.h.layer);
  out.template put<uint8_t>(b.h.linetype);
  out.template put<uint8_t>(b.h.colour);
  out.template put<uint32_t>(b.h.link);
  out.template put<uint32_t>(presence);
}

void WriteHeader(const RecordBody &b, uint16_t count, uint32_t presence, BinStream *s) {
  StreamOut out{s};
  HeaderTo(out, b, count, presence);
}

template <class Out> void StrTo(Out &out, const std::string &text) {
  // The length field has 16 bits, so a text is cut at 65535 bytes as well as at its first zero
  // byte. "abc" is written as the length 3 and three bytes.
  std::size_t n = std::min<std::size_t>(strnlen(text.c_str(), text.size()), 0xFFFF);
  out.template put<uint16_t>(static_cast<uint16_t>(n));
  out.bytes(text.data(), n);
}

void WriteStr(const std::string &text, BinStream *s) {
  StreamOut out{s};
  StrTo(out, text);
}

// Goes by the presence word written to the file, not the one in memory: the reader decides from
// that word whether a link and a name follow, and in which order.
template <class Out> void AttrAndNameTo(Out &out, const RecordBody &b, uint32_t filePresence) {
  if (filePresence & fld::kAttrBit)
    out.template put<int32_t>(dntype_GetAttrLink(&b));
  if (fld::kName.Get(filePresence))
    StrTo(out, b.name);
}

void WriteAttrAndName(const RecordBody &b, uint32_t filePresence, BinStream *s) {
  StreamOut out{s};
  AttrAndNameTo(out, b, filePresence);
}

// ---- Named keyed items: the block form copied out of the stream and parsed by its module.

void WriteItems(const NkaItems *items, BinStream *s) {
  std::vector<uint8_t> bytes;
  nka_WriteBlocks(items, bytes);
  PutBytes(s, bytes.data(), bytes.size());
}

// The caller must have asked Fits for `n` first; otherwise a damaged length would decide how far
// the buffer grows.
void Take(const In &in, std::vector<uint8_t> &buf, std::size_t n) {
  std::size_t at = buf.size();
  buf.resize(at + n);
  GetBytes(in.s, buf.data() + at, n);
}

// Lowest byte first: the bytes 0x34 0x12 with n = 2 give 0x1234.
uint32_t Le(const std::vector<uint8_t> &buf, std::size_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i)
    v |= static_cast<uint32_t>(buf[at + static_cast<std::size_t>(i)]) << (8 * i);
  return v;
}

// Copies the block form out of the stream: 0, 12 damaged (an unknown item type, a more-flag
// above 1, a length beyond the file), 1 memory.
int TakeItems(const In &in, std::vector<uint8_t> &buf) {
  // The length of the block form is not stored, so it has to be walked to find its end. The bytes
  // are gathered in `buf` on the way, and nka_ReadBlocks then parses them from there.
  try {
    if (!in.Fits(4))
      return 12;
    Take(in, buf, 4);
    uint32_t more = Le(buf, 0, 4);
    // A first flag of 2 means no block at all. Otherwise 1 says that another flag and block follow
    // this block, and 0 that it is the last: 1, block, 0, block holds two blocks. A 2 after a
    // block counts as damage.
    if (more != 2) {
      while (true) {
        if (more > 1 || !in.Fits(6))
          return 12;
        Take(in, buf, 6);
        while (true) {
          if (!in.Fits(2))
            return 12;
          Take(in, buf, 2);
          uint32_t type = Le(buf, buf.size() - 2, 2);
          // Type 0 ends the items of a block and has neither the two further bytes nor a value.
          if (type == 0)
            break;
          if (!in.Fits(2))
            return 12;
          Take(in, buf, 2);
          std::size_t value = 0;
          // Strings carry their own four-byte length; the other types have a fixed size. An
          // unknown type cannot be stepped over, because its size is not known, so it counts as
          // damage.
          if (type == NKA_TYPE_STRING || type == NKA_TYPE_LONGSTRING) {
            if (!in.Fits(4))
              return 12;
            Take(in, buf, 4);
            value = Le(buf, buf.size() - 4, 4);
          } else if (type >= NKA_TYPE_INT && type <= NKA_TYPE_LAYER) {
            value = 4;
          } else if (type == NKA_TYPE_DOUBLE) {
            value = 8;
          } else {
            return 12;
          }
          // Asked before Take grows the buffer, so a length far beyond the file is refused without
          // asking for that much memory.
          if (!in.Fits(static_cast<int64_t>(value)))
            return 12;
          Take(in, buf, value);
        }
        if (more == 0)
          break;
        if (!in.Fits(4))
          return 12;
        Take(in, buf, 4);
        more = Le(buf, buf.size() - 4, 4);
      }
    }
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

// 0 read, 12 damaged (the file is refused), 1 memory.
int ReadItems(const In &in, NkaHandle &target) {
  std::vector<uint8_t> buf;
  NkaItems *items = nullptr;
  std::size_t pos = 0;
  int rc = TakeItems(in, buf);
  if (rc == 0)
    rc = nka_ReadBlocks(&items, buf, pos);
  if (rc != 0) {
    // Fits has set the error for a length beyond the file, but a bad flag, a bad type or a refusal
    // by nka_ReadBlocks has not, so it is set here for all of them.
    if (rc == 12 && in.error)
      *in.error = 12;
    return rc;
  }
  // The handle takes over the items only after a full parse; after a failure it still holds what
  // it held before.
  target.reset(items);
  return 0;
}

// ---- POINT

uint32_t PointFilePresence(uint32_t p) {
  // Two fields stand in other places in the file than in memory. Both are taken out, their bits
  // cleared, and then put back with links from bit 11 and alpha from bit 14: links of 1 gives
  // 0x800, alpha of 1 gives 0x4000.
  uint32_t alpha = fld::kPtAlpha.Get(p);
  uint32_t links = fld::kPtLinks.Get(p);
  return (p & ~kPtSwapMask) | (links << 11) | (alpha << 14);
}

// Inlined where it packs into a buffer, so that the buffer's cursor stays in a register
// rather than being stored and loaded again after each byte stored.
template <class Out> [[gnu::always_inline]] inline void PointTo(Out &out, PointBody &b) {
  // `p` is the word in memory and `fp` the one in the file. Tests on the body use `p`, while
  // AttrAndNameTo gets `fp` because it must agree with the header just written.
  uint32_t p = b.h.presence;
  uint32_t fp = PointFilePresence(p);
  HeaderTo(out, b, b.h.count, fp);
  out.template put<double>(b.x);
  out.template put<double>(b.y);
  out.template put<double>(b.z);
  out.template put<uint32_t>(b.number);
  // The accessor is asked only when there are links; with a count of 0 the loop never looks at the
  // pointer.
  const uint32_t *links = b.h.count ? b.Links() : nullptr;
  for (int i = 0; i < b.h.count; ++i)
    out.template put<uint32_t>(links[i]);
  AttrAndNameTo(out, b, fp);
  if (uint32_t *pair = b.LabelPair()) {
    out.template put<uint32_t>(pair[0]);
    out.template put<uint32_t>(pair[1]);
  }
  if (fld::kPtAlpha.Get(p)) {
    // The name takes exactly kAlphaNameLen bytes in the file: a shorter one is filled up with
    // zeros, a longer one is cut.
    char name[kAlphaNameLen] = {};
    std::memcpy(name, b.alphaName.data(), std::min<std::size_t>(b.alphaName.size(), kAlphaNameLen));
    out.bytes(name, kAlphaNameLen);
  }
  if (uint32_t *raw = b.RawWord())
    out.template put<uint32_t>(*raw);
}

// A point is packed into the stream's buffer in one piece where it has room for the largest
// form of the body (recio_PointRoom).
void WritePoint(const RecordBody &rb, BinStream *s) {
  // The cast is there for accessors such as Links and LabelPair, which want a body that is not
  // const; nothing in the body is changed.
  auto &b = const_cast<PointBody &>(static_cast<const PointBody &>(rb));
  if (unsigned char *at = stream_Reserve(s, recio_PointRoom(b))) {
    // Only the bytes really packed are committed; the reserved room is an upper bound and is often
    // larger.
    stream_Commit(s, recio_PackPoint(b, at));
    return;
  }
  StreamOut out{s};
  PointTo(out, b);
}

// ---- BL

void WriteBl(const RecordBody &rb, BinStream *s) {
  auto &b = const_cast<BlBody &>(static_cast<const BlBody &>(rb));
  WriteHeader(b, b.h.count, b.h.presence, s);
  WriteAttrAndName(b, b.h.presence, s);
  const uint32_t *pts = b.h.count ? b.Points() : nullptr;
  for (int i = 0; i < b.h.count; ++i)
    Put<uint32_t>(s, pts[i]);
}

RecordBodyPtr ReadBl(const In &in, const Start &st) {
  uint32_t p = st.presence;
  int n = st.h.count;
  // Checked before the body is created, so a count that the rest of the file cannot hold does not
  // lead to an allocation. The other readers of counted bodies do the same.
  if (!in.Fits(4 * static_cast<int64_t>(n)))
    return nullptr;
  // Bit 2 asks for the attribute link, 4 for the name and 8 for the list, each only when the file
  // has it, so that the new body has a place for each field that follows.
  int flags = ((p & fld::kAttrBit) ? 2 : 0) | (fld::kName.Get(p) ? 4 : 0) | (n > 0 ? 8 : 0);
  RecordBodyPtr body = dntype_CreateBl(flags, n);
  if (!body)
    throw std::bad_alloc(); // no memory for it: the read cannot go on past it
  auto &b = static_cast<BlBody &>(*body);
  TakeHeader(b, st);
  if (!ReadAttrAndName(in, b, p, true))
    return nullptr;
  uint32_t *pts = n ? b.Points() : nullptr;
  for (int i = 0; i < n; ++i)
    pts[i] = Get<uint32_t>(in.s);
  return body;
}

// ---- PLINE

constexpr int kSpiralKindMin = 11;

// Each control point takes 22 bytes (two doubles, a float and a 16-bit kind), and 24 more when its
// kind is 11 or above.
void WritePline(const RecordBody &rb, BinStream *s) {
  const auto &b = static_cast<const PlineBody &>(rb);
  WriteHeader(b, b.h.count, b.h.presence, s);
  WriteAttrAndName(b, b.h.presence, s);
  Put<double>(s, b.begStation);
  Put<double>(s, b.elevation);
  for (std::size_t i = 0; i < b.cps.size() && i < b.h.count; ++i) {
    const ControlPoint &cp = b.cps[i];
    // `codes` holds two bytes for each control point, the kind at 2*i and the number of value
    // pairs at 2*i+1. Only the kind is written, since the reader works out the pairs from it.
    uint8_t kind = 2 * i < b.codes.size() ? b.codes[2 * i] : 0;
    Put<double>(s, cp.x);
    Put<double>(s, cp.y);
    Put<float>(s, cp.param);
    Put<uint16_t>(s, kind);
    // Always six floats for such a kind, with zeros for those the point lacks, because the reader
    // takes six without asking.
    if (kind >= kSpiralKindMin)
      for (int k = 0; k < 6; ++k)
        Put<float>(s, static_cast<std::size_t>(k) < cp.pairs.size() ? cp.pairs[static_cast<std::size_t>(k)] : 0.0f);
  }
}

RecordBodyPtr ReadPline(const In &in, const Start &st) {
  int n = st.h.count;
  // 16 bytes for the two doubles and 22 for each point, so 82 for three points. This is a lower
  // bound: the extra floats of spiral kinds are not known yet.
  if (!in.Fits(16 + 22 * static_cast<int64_t>(n)))
    return nullptr;
  RecordBodyPtr body = dntype_CreatePline(2 | 4 | (n > 0 ? 8 : 0), n);
  if (!body)
    throw std::bad_alloc(); // no memory for it: the read cannot go on past it
  auto &b = static_cast<PlineBody &>(*body);
  TakeHeader(b, st);
  uint32_t fp = st.presence;
  // Files before version 877 do not count on bit 9, so it is dropped before the word is used.
  if (in.version < 877)
    fp &= ~(1u << 9);
  // The low nine bits stay as the new body has them; those from bit 9 upwards come from the file.
  b.h.presence = (fp & ~0x1FFu) | (b.h.presence & 0x1FFu);
  // Before version 844 a negative link is turned into its positive value with the top two bits
  // set, so -5 becomes 0xC0000005. The negation is done in 64 bits because the lowest 32-bit value
  // has no positive counterpart.
  if (in.version < 844 && static_cast<int32_t>(b.h.link) < 0)
    b.h.link = (static_cast<uint32_t>(-static_cast<int64_t>(static_cast<int32_t>(b.h.link))) & 0x3FFFFFFFu) |
               0xC0000000u;
  if (!ReadAttrAndName(in, b, b.h.presence, true))
    return nullptr;
  b.begStation = Get<double>(in.s);
  b.elevation = Get<double>(in.s);
  for (int i = 0; i < n; ++i) {
    ControlPoint &cp = b.cps[static_cast<std::size_t>(i)];
    cp.x = Get<double>(in.s);
    cp.y = Get<double>(in.s);
    cp.param = Get<float>(in.s);
    uint8_t kind = static_cast<uint8_t>(Get<uint16_t>(in.s));
    uint8_t pairs = 0;
    if (kind >= kSpiralKindMin) {
      float values[6];
      for (float &v : values)
        v = Get<float>(in.s);
      try {
        cp.pairs.assign(values, values + 6);
        pairs = 3;
      } catch (const std::bad_alloc &) {
        // The six floats have been read by now, so the stream is still in step. The kind falls
        // back to 0 with no pairs, so that no code promises values the point does not have.
        kind = 0; // CP_PT
      }
    }
    b.codes[2 * static_cast<std::size_t>(i)] = kind;
    b.codes[2 * static_cast<std::size_t>(i) + 1] = pairs;
  }
  return body;
}

// ---- TEXT

constexpr int kTextHeaderMax = 255;
constexpr uint32_t kJustMask = 0x3Fu << 23;

// Moves both three-bit fields, at bits 23 and 26, by `delta`, wrapping within 0 to 7. WriteText
// adds 1 and ReadText takes 1 away, so each value comes back: 7 is stored as 0 and read as 7
// again.
uint32_t ShiftJust(uint32_t word, int delta) {
  uint32_t h = (word >> 23) & 7u;
  uint32_t v = (word >> 26) & 7u;
  h = (h + static_cast<uint32_t>(delta)) & 7u;
  v = (v + static_cast<uint32_t>(delta)) & 7u;
  return (word & ~kJustMask) | (h << 23) | (v << 26);
}

void WriteText(const RecordBody &rb, BinStream *s) {
  auto &b = const_cast<TextBody &>(static_cast<const TextBody &>(rb));
  uint32_t p = b.h.presence;
  int32_t *anchors = b.Anchors();
  // The third anchor counts only together with the first two, just as ReadText tests it.
  bool third = anchors && (p & fld::kTxThirdBit);
  bool leader = fld::kTxLeader.Get(p) && b.leader;
  // The word is built from what is really there, not copied: a leader bit without a leader block
  // would make the reader take the following bytes for a leader.
  uint32_t fp = (p & 0x1FFu) | (1u << 9) | (anchors ? 1u << 11 : 0u) | (third ? 1u << 21 : 0u) |
                (leader ? 1u << 22 : 0u);
  int full = b.h.count;
  // The first copy of the characters is capped at 255 and the full count follows near the end. A
  // text of 300 is written as 255 characters, then the count 300 and all 300 again; a text of 100
  // is written once, followed by the count 100.
  int head = std::min(full, kTextHeaderMax);
  WriteHeader(b, static_cast<uint16_t>(head), fp, s);
  Put<double>(s, b.x);
  Put<double>(s, b.y);
  Put<double>(s, b.z);
  Put<float>(s, b.height);
  Put<float>(s, b.angle);
  Put<float>(s, b.widthRatio);
  Put<float>(s, b.heightVec[0]);
  Put<float>(s, b.heightVec[1]);
  Put<float>(s, b.widthVec[0]);
  Put<float>(s, b.widthVec[1]);
  Put<uint32_t>(s, ShiftJust(b.word, 1));
  if (fp & fld::kAttrBit)
    Put<int32_t>(s, dntype_GetAttrLink(&b));
  if (fld::kName.Get(fp))
    WriteStr(b.name, s);
  const char *chars = b.Chars();
  PutBytes(s, chars, static_cast<std::size_t>(head));
  if (anchors) {
    Put<int32_t>(s, anchors[0]);
    Put<int32_t>(s, anchors[1]);
    if (third)
      Put<int32_t>(s, anchors[2]);
  }
  if (leader) {
    const TextLeader &l = *b.leader;
    for (double v : l.values)
      Put<double>(s, v);
    Put<int32_t>(s, l.ref1);
    Put<int32_t>(s, l.ref2);
    PutBytes(s, l.codes, 4);
  }
  Put<int32_t>(s, full);
  if (full > kTextHeaderMax)
    PutBytes(s, chars, static_cast<std::size_t>(full));
}

RecordBodyPtr ReadText(const In &in, const Start &st) {
  uint32_t fp = st.presence;
  int n = st.h.count;
  // Any bit from 11 to 20 means anchors, though WriteText sets only bit 11.
  bool anchors = (fp & (0x3FFu << 11)) != 0;
  bool third = anchors && (fp & (1u << 21));
  bool leader = (fp & (1u << 22)) != 0;
  // 56 bytes of fixed fields: three doubles, seven floats and the justification word. The
  // characters come on top.
  if (!in.Fits(56 + static_cast<int64_t>(n)))
    return nullptr;
  int flags = ((fp & fld::kAttrBit) ? 2 : 0) | 8 | (anchors ? 16 : 0) | (third ? 32 : 0) |
              (leader ? 64 : 0);
  RecordBodyPtr body = dntype_CreateText(flags, n);
  if (!body)
    throw std::bad_alloc(); // no memory for it: the read cannot go on past it
  auto *b = static_cast<TextBody *>(body.get());
  TakeHeader(*b, st);
  b->x = Get<double>(in.s);
  b->y = Get<double>(in.s);
  b->z = Get<double>(in.s);
  b->height = Get<float>(in.s);
  b->angle = Get<float>(in.s);
  b->widthRatio = Get<float>(in.s);
  b->heightVec[0] = Get<float>(in.s);
  b->heightVec[1] = Get<float>(in.s);
  b->widthVec[0] = Get<float>(in.s);
  b->widthVec[1] = Get<float>(in.s);
  b->word = ShiftJust(Get<uint32_t>(in.s), -1);
  if (!ReadAttrAndName(in, *b, fp & 0x1FFu, false))
    return nullptr;
  char *chars = b->Chars();
  GetBytes(in.s, chars, static_cast<std::size_t>(n));
  chars[n] = '\0';
  if (int32_t *a = b->Anchors()) {
    // The anchor values are read only from version 840 on. For an older file the body keeps them
    // as it was created, and nothing is taken from the stream.
    if (in.version >= 840) {
      a[0] = Get<int32_t>(in.s);
      a[1] = Get<int32_t>(in.s);
      if (third)
        a[2] = Get<int32_t>(in.s);
    }
  }
  if (leader && b->leader) {
    TextLeader &l = *b->leader;
    for (double &v : l.values)
      v = Get<double>(in.s);
    l.ref1 = Get<int32_t>(in.s);
    l.ref2 = Get<int32_t>(in.s);
    GetBytes(in.s, l.codes, 4);
  }
  if (in.version >= 875) {
    int32_t full = Get<int32_t>(in.s);
    // A count up to 255 has no second copy behind it, as the characters read above are already the
    // whole text.
    if (full > kTextHeaderMax) {
      // The body's count has 16 bits, so a larger number, or one beyond the rest of the file, ends
      // the read.
      if (full > 0xFFFF || !in.Fits(full))
        return nullptr;
      RecordBody *grown = dntype_ModifyText(body, 8 | 1, full);
      if (!grown)
        throw std::bad_alloc(); // its characters would otherwise be read as the next record
      // Taken anew, because growing may have replaced the body or moved its characters; the old
      // pointers must not be used after this.
      b = static_cast<TextBody *>(grown);
      chars = b->Chars();
      GetBytes(in.s, chars, static_cast<std::size_t>(full));
      chars[full] = '\0';
    }
  }
  return body;
}

// ---- SET

void WriteSet(const RecordBody &rb, BinStream *s) {
  auto &b = const_cast<SetBody &>(static_cast<const SetBody &>(rb));
  uint32_t p = b.h.presence;
  WriteHeader(b, b.h.count, p, s);
  // One style byte for each element, 0 where the list is shorter, because the reader expects
  // exactly `count` of them.
  for (int i = 0; i < b.h.count; ++i)
    Put<uint8_t>(s, static_cast<std::size_t>(i) < b.styles.size() ? b.styles[static_cast<std::size_t>(i)] : 0);
  WriteAttrAndName(b, p, s);
  // The code in the presence word also chooses which slot holds the ten bytes: two floats and two
  // single bytes. They are copied with memcpy, so the slot need not be aligned for floats.
  if (uint32_t k = fld::kSetPlace.Get(p)) {
    const unsigned char *bytes = b.SlotBytes(k);
    float f[2];
    std::memcpy(f, bytes, 8);
    Put<float>(s, f[0]);
    Put<float>(s, f[1]);
    Put<uint8_t>(s, bytes[8]);
    Put<uint8_t>(s, bytes[9]);
  }
  if (const double *station = b.BeginStation()) {
    double v;
    std::memcpy(&v, station, sizeof v);
    Put<double>(s, v);
  }
  if (fld::kSetLabel.Get(p)) {
    // When the bit is set but there is no block, a default one is written, since the reader goes
    // by the bit alone.
    SetLabelBlock l = b.label ? *b.label : SetLabelBlock{};
    for (float v : l.values)
      Put<float>(s, v);
    Put<int32_t>(s, l.style);
    PutBytes(s, l.text1, 16);
    PutBytes(s, l.text2, 16);
    Put<uint8_t>(s, l.b1);
    Put<uint8_t>(s, l.b2);
    Put<uint8_t>(s, static_cast<uint8_t>(recio_HJustToLetter(l.justify)));
  }
  const uint32_t *elems = b.h.count ? b.Elements() : nullptr;
  for (int i = 0; i < b.h.count; ++i)
    Put<uint32_t>(s, elems[i]);
  if (fld::kSetItems.Get(p))
    WriteItems(b.items.get(), s);
}

RecordBodyPtr ReadSet(const In &in, const Start &st) {
  uint32_t p = st.presence;
  int n = st.h.count;
  // Items are read only from version 866 on; in an older file the bit is ignored and nothing is
  // taken for it.
  bool items = fld::kSetItems.Get(p) != 0 && in.version >= 866;
  // Five bytes for each element: a style byte and a four-byte reference.
  if (!in.Fits(5 * static_cast<int64_t>(n)))
    return nullptr;
  int flags = ((p & fld::kAttrBit) ? 2 : 0) | (fld::kName.Get(p) ? 4 : 0) |
              (fld::kSetLabel.Get(p) ? 8 : 0) | (fld::kSetPlace.Get(p) ? 16 : 0) |
              (fld::kSetStation.Get(p) ? 32 : 0) | (items ? 128 : 0) | (n > 0 ? 64 : 0);
  RecordBodyPtr body = dntype_CreateSet(flags, n);
  if (!body)
    throw std::bad_alloc(); // no memory for it: the read cannot go on past it
  auto &b = static_cast<SetBody &>(*body);
  TakeHeader(b, st);
  // The top three bits are taken from the file in place of what the new body has there; this must
  // happen before the tests on b.h.presence below.
  b.h.presence = (b.h.presence & ~0xE0000000u) | (p & 0xE0000000u);
  for (int i = 0; i < n; ++i)
    b.styles[static_cast<std::size_t>(i)] = Get<uint8_t>(in.s);
  if (!ReadAttrAndName(in, b, p, true))
    return nullptr;
  if (uint32_t k = fld::kSetPlace.Get(b.h.presence)) {
    unsigned char *bytes = b.SlotBytes(k);
    float f[2] = {Get<float>(in.s), Get<float>(in.s)};
    std::memcpy(bytes, f, 8);
    bytes[8] = Get<uint8_t>(in.s);
    bytes[9] = Get<uint8_t>(in.s);
  }
  if (double *station = b.BeginStation()) {
    double v = Get<double>(in.s);
    std::memcpy(station, &v, sizeof v);
  }
  if (fld::kSetLabel.Get(b.h.presence) && b.label) {
    SetLabelBlock &l = *b.label;
    for (float &v : l.values)
      v = Get<float>(in.s);
    l.style = Get<int32_t>(in.s);
    GetBytes(in.s, l.text1, 16);
    GetBytes(in.s, l.text2, 16);
    l.b1 = Get<uint8_t>(in.s);
    l.b2 = Get<uint8_t>(in.s);
    // Kept as a letter in the file and as a number in memory; a byte other than C or R becomes 0.
    l.justify = static_cast<uint8_t>(recio_LetterToHJust(static_cast<char>(Get<uint8_t>(in.s))));
  }
  uint32_t *elems = n ? b.Elements() : nullptr;
  for (int i = 0; i < n; ++i)
    elems[i] = Get<uint32_t>(in.s);
  // The items come last in the body, and a damaged block refuses the whole record.
  if (items && ReadItems(in, b.items) != 0)
    return nullptr;
  return body;
}

// ---- TABLE

void WriteTable(const RecordBody &rb, BinStream *s) {
  const auto &b = static_cast<const TableBody &>(rb);
  WriteHeader(b, b.h.count, b.h.presence, s);
  Put<double>(s, b.originX);
  Put<double>(s, b.originY);
  for (float v : {b.totalHeight, b.totalWidth, b.angle, b.titleFactor, b.rowFactor, b.gap})
    Put<float>(s, v);
  for (float v : b.columnWidths)
    Put<float>(s, v);
  WriteStr(b.name, s);
  for (int32_t v : {b.kind, b.settingsValue, b.lineStart, b.curveStart, b.titleStyle, b.entryStyle})
    Put<int32_t>(s, v);
  Put<int16_t>(s, b.settingsShort);
  // Stored in the order 0, 2, 1; ReadTable puts them back in the same order, so the two must be
  // changed together.
  Put<uint8_t>(s, b.settingsBytes[0]);
  Put<uint8_t>(s, b.settingsBytes[2]);
  Put<uint8_t>(s, b.settingsBytes[1]);
  Put<uint8_t>(s, b.columnCount);
  PutBytes(s, b.columnCodes, 10);
  PutBytes(s, b.linePrefix, 10);
  PutBytes(s, b.curvePrefix, 10);
  PutBytes(s, b.titlePrefix, 18);
  PutBytes(s, b.titles, sizeof b.titles);
  // The first 26 bytes of the slot before the first entry.
  Put<int32_t>(s, b.head.p1);
  Put<int32_t>(s, b.head.p2);
  Put<int32_t>(s, b.head.p3);
  Put<int32_t>(s, b.head.label);
  Put<uint16_t>(s, b.head.flags);
  PutBytes(s, b.head.text, 8);
  for (int i = 0; i < b.h.count; ++i) {
    // An entry takes 28 bytes: four 32-bit numbers, a 16-bit flag word and ten text bytes. The
    // slot before the entries is two shorter, with only eight text bytes.
    const TableEntry &e = b.entries[static_cast<std::size_t>(i)];
    Put<int32_t>(s, e.p1);
    Put<int32_t>(s, e.p2);
    Put<int32_t>(s, e.p3);
    Put<int32_t>(s, e.label);
    Put<uint16_t>(s, e.flags);
    PutBytes(s, e.text, 10);
  }
}

RecordBodyPtr ReadTable(const In &in, const Start &st) {
  int n = st.h.count;
  if (!in.Fits(400 + 28 * static_cast<int64_t>(n)))
    return nullptr;
  RecordBodyPtr body = dntype_CreateTable(n > 0 ? 8 : 0, n);
  if (!body)
    throw std::bad_alloc(); // no memory for it: the read cannot go on past it
  auto &b = static_cast<TableBody &>(*body);
  TakeHeader(b, st);
  // The presence word is taken over whole before the layout call, so that the layout goes by the
  // file's bits.
  b.h.presence = st.presence;
  dntype_LayoutTable(b);
  b.originX = Get<double>(in.s);
  b.originY = Get<double>(in.s);
  for (float *v : {&b.totalHeight, &b.totalWidth, &b.angle, &b.titleFactor, &b.rowFactor, &b.gap})
    *v = Get<float>(in.s);
  for (float &v : b.columnWidths)
    v = Get<float>(in.s);
  // The name is always present, even when empty, because WriteTable writes it without looking at a
  // presence bit.
  if (!ReadStr(in, &b.name))
    return nullptr;
  for (int32_t *v : {&b.kind, &b.settingsValue, &b.lineStart, &b.curveStart, &b.titleStyle, &b.entryStyle})
    *v = Get<int32_t>(in.s);
  b.settingsShort = Get<int16_t>(in.s);
  b.settingsBytes[0] = Get<uint8_t>(in.s);
  b.settingsBytes[2] = Get<uint8_t>(in.s);
  b.settingsBytes[1] = Get<uint8_t>(in.s);
  b.columnCount = Get<uint8_t>(in.s);
  GetBytes(in.s, b.columnCodes, 10);
  GetBytes(in.s, b.linePrefix, 10);
  GetBytes(in.s, b.curvePrefix, 10);
  GetBytes(in.s, b.titlePrefix, 18);
  GetBytes(in.s, b.titles, sizeof b.titles);
  b.head.p1 = Get<int32_t>(in.s);
  b.head.p2 = Get<int32_t>(in.s);
  b.head.p3 = Get<int32_t>(in.s);
  b.head.label = Get<int32_t>(in.s);
  b.head.flags = Get<uint16_t>(in.s);
  GetBytes(in.s, b.head.text, 8);
  for (int i = 0; i < n; ++i) {
    TableEntry &e = b.entries[static_cast<std::size_t>(i)];
    e.p1 = Get<int32_t>(in.s);
    e.p2 = Get<int32_t>(in.s);
    e.p3 = Get<int32_t>(in.s);
    e.label = Get<int32_t>(in.s);
    e.flags = Get<uint16_t>(in.s);
    GetBytes(in.s, e.text, 10);
  }
  return body;
}

// ---- ATTRIBUTE

void WriteAttribute(const RecordBody &rb, BinStream *s) {
  auto &b = const_cast<AttributeBody &>(static_cast<const AttributeBody &>(rb));
  uint32_t p = b.h.presence;
  WriteHeader(b, b.h.count, p, s);
  // The size comes before the link and the name, because the reader needs it to create the body.
  Put<int32_t>(s, b.dataSize);
  WriteAttrAndName(b, p, s);
  if (b.dataSize > 0)
    PutBytes(s, b.Data(), static_cast<std::size_t>(b.dataSize));
  if (fld::kAtItems.Get(p))
    WriteItems(b.items.get(), s);
}

RecordBodyPtr ReadAttribute(const In &in, const Start &st) {
  // Before version 868 only bits 0 to 10 count, from then on bits 0 to 12. Higher bits are
  // dropped, so they cannot announce fields here.
  uint32_t p = st.presence & (in.version < 868 ? 0x7FFu : 0x1FFFu);
  int32_t size = Get<int32_t>(in.s);
  // The size comes straight from the file; a negative one is refused here as well as one beyond
  // the end.
  if (!in.Fits(size))
    return nullptr;
  bool items = fld::kAtItems.Get(p) != 0;
  int flags = ((p & fld::kAttrBit) ? 2 : 0) | (items ? 16 : 0) | (size > 0 ? 8 : 0);
  RecordBodyPtr body = dntype_CreateAttribute(flags, size);
  if (!body)
    throw std::bad_alloc(); // no memory for it: the read cannot go on past it
  auto &b = static_cast<AttributeBody &>(*body);
  TakeHeader(b, st);
  // The body was created from the data size, which is separate from the record's count, so the
  // count is set from the file here.
  b.h.count = st.h.count;
  if (!ReadAttrAndName(in, b, p, false))
    return nullptr;
  if (size > 0)
    GetBytes(in.s, b.Data(), static_cast<std::size_t>(size));
  if (items && ReadItems(in, b.items) != 0)
    return nullptr;
  return body;
}

// ---- DYNAVIEW

void WriteDynaview(const RecordBody &rb, BinStream *s) {
  auto &b = const_cast<DynaviewBody &>(static_cast<const DynaviewBody &>(rb));
  uint32_t p = b.h.presence;
  WriteHeader(b, b.h.count, p, s);
  for (double v : {b.cx, b.cy, b.size, b.rotation, b.tiltX, b.tiltY, b.scale})
    Put<double>(s, v);
  for (double v : b.box)
    Put<double>(s, v);
  WriteAttrAndName(b, p, s);
  // The accessor gives null when the body has no layer list, so nothing is written then;
  // ReadDynaview relies on the same test.
  if (int32_t *list = b.LayerList())
    Put<int32_t>(s, *list);
  Put<double>(s, b.exaggeration);
}

RecordBodyPtr ReadDynaview(const In &in, const Start &st) {
  uint32_t p = st.presence;
  // Before version 844 no list is made even if the bit is set, so LayerList() gives null below and
  // no bytes are taken for it.
  bool list = fld::kDvLayerList.Get(p) != 0 && in.version >= 844;
  int flags = ((p & fld::kAttrBit) ? 2 : 0) | (fld::kName.Get(p) ? 4 : 0) | (list ? 8 : 0);
  RecordBodyPtr body = dntype_CreateDynaview(flags);
  if (!body)
    throw std::bad_alloc(); // no memory for it: the read cannot go on past it
  auto &b = static_cast<DynaviewBody &>(*body);
  TakeHeader(b, st);
  b.h.count = st.h.count;
  for (double *v : {&b.cx, &b.cy, &b.size, &b.rotation, &b.tiltX, &b.tiltY, &b.scale})
    *v = Get<double>(in.s);
  for (double &v : b.box)
    v = Get<double>(in.s);
  if (!ReadAttrAndName(in, b, p, true))
    return nullptr;
  if (int32_t *layerList = b.LayerList())
    *layerList = Get<int32_t>(in.s);
  // Versions up to 861 end before this value. Nothing is read for them and 0.0 is stored.
  b.exaggeration = in.version > 861 ? Get<double>(in.s) : 0.0;
  return body;
}

// ---- BLOCK

constexpr uint32_t kInsertSwitchBits = 0xF0000000u; // presence bits 28 to 31

void WriteBlock(const RecordBody &rb, BinStream *s) {
  auto &b = const_cast<BlockBody &>(static_cast<const BlockBody &>(rb));
  uint32_t p = b.h.presence;
  WriteHeader(b, b.h.count, p, s);
  for (double v : b.values)
    Put<double>(s, v);
  Put<int32_t>(s, b.anchor);
  WriteAttrAndName(b, p, s);
  if (fld::kBkBytes.Get(p) && b.h.count > 0)
    PutBytes(s, b.Bytes(), b.h.count);
}

RecordBodyPtr ReadBlock(const In &in, const Start &st) {
  uint32_t p = st.presence;
  bool bytes = fld::kBkBytes.Get(p) != 0;
  // Without the bytes bit, the count in the file stands for no data and is taken as 0. The body's
  // count is set to that too, so a later write agrees with what the body holds.
  int n = bytes ? st.h.count : 0;
  if (!in.Fits(76 + static_cast<int64_t>(n)))
    return nullptr;
  int flags = ((p & fld::kAttrBit) ? 2 : 0) | (n > 0 ? 8 : 0);
  RecordBodyPtr body = dntype_CreateBlock(flags, n);
  if (!body)
    throw std::bad_alloc(); // no memory for it: the read cannot go on past it
  auto &b = static_cast<BlockBody &>(*body);
  TakeHeader(b, st);
  b.h.presence |= p & kInsertSwitchBits; // the insert's four switches
  b.h.count = static_cast<uint16_t>(n);
  for (double &v : b.values)
    v = Get<double>(in.s);
  b.anchor = Get<int32_t>(in.s);
  if (!ReadAttrAndName(in, b, p, false))
    return nullptr;
  if (n > 0)
    GetBytes(in.s, b.Bytes(), static_cast<std::size_t>(n));
  return body;
}

} // namespace

// Upper bound for what PointTo packs: start 16, coordinates and number 28, links, attribute link
// 4, name with its length, label pair 8, alpha name and raw word 4. Two links and the name "ab"
// give 72 plus kAlphaNameLen. A field added to PointTo must be added here too, as BufferOut does
// not check.
std::size_t recio_PointRoom(const RecordBody &b) {
  return 16 + 28 + 4 * static_cast<std::size_t>(b.h.count) + 4 + 2 +
         std::min<std::size_t>(b.name.size(), 0xFFFF) + 8 + kAlphaNameLen + 4;
}

// `at` must have room for recio_PointRoom(b) bytes. Returns how many were used, which the caller
// commits.
std::size_t recio_PackPoint(const RecordBody &b, unsigned char *at) {
  BufferOut out{at};
  PointTo(out, const_cast<PointBody &>(static_cast<const PointBody &>(b)));
  return static_cast<std::size_t>(out.p - at);
}

char recio_HJustToLetter(int justify) { return justify == 1 ? 'C' : justify == 2 ? 'R' : 'L'; }

// Undoes recio_HJustToLetter for 0, 1 and 2. Any other number is written as L and so comes back as
// 0, and a small letter also reads as 0.
int recio_LetterToHJust(char letter) { return letter == 'C' ? 1 : letter == 'R' ? 2 : 0; }

void recio_WriteRecord(const RecordBody *body, BinStream *s) {
  // With no body or no stream, or with a type outside the list below, nothing at all is written.
  if (!body || !s)
    return;
  switch (body->Type()) {
  case POINT: WritePoint(*body, s); break;
  case BL: WriteBl(*body, s); break;
  case PLINE: WritePline(*body, s); break;
  case TEXT: WriteText(*body, s); break;
  case SET: WriteSet(*body, s); break;
  case TABLE: WriteTable(*body, s); break;
  case ATTRIBUTE: WriteAttribute(*body, s); break;
  case DYNAVIEW: WriteDynaview(*body, s); break;
  case BLOCK: WriteBlock(*body, s); break;
  default: break;
  }
}

RecordBodyPtr recio_ReadRecord(int type, BinStream *s, int32_t fileVersion, int32_t *error) {
  // Types without a reader are turned away before the stream is touched, so it stays where it was.
  switch (type) {
  case POINT:
  case BL:
  case PLINE:
  case TEXT:
  case SET:
  case TABLE:
  case ATTRIBUTE:
  case DYNAVIEW:
  case BLOCK: break;
  default: return nullptr;
  }
  In in{s, fileVersion, error};
  if (!in.Fits(16))
    return nullptr;
  Start st = ReadStart(in);
  // The low six bits of the presence word hold the record type. When they differ from the type
  // asked for, null is returned with *error left alone and the 16 bytes of the start already read.
  if (static_cast<int>(st.presence & 63u) != type)
    return nullptr;
  // The readers throw when a body cannot be had, which is what sets it apart from a null for a
  // damaged record; the catch below turns it into error 1.
  try {
    switch (type) {
    case POINT: return ReadPoint(in, st);
    case BL: return ReadBl(in, st);
    case PLINE: return ReadPline(in, st);
    case TEXT: return ReadText(in, st);
    case SET: return ReadSet(in, st);
    case TABLE: return ReadTable(in, st);
    case ATTRIBUTE: return ReadAttribute(in, st);
    case DYNAVIEW: return ReadDynaview(in, st);
    case BLOCK: return ReadBlock(in, st);
    default: return nullptr;
    }
  } catch (const std::bad_alloc &) {
    // The stream stands somewhere in the body: no record after it can be read, and a record
    // left out would be lost at the next save.
    if (error)
      *error = 1;
    return nullptr;
  }
}

// False means the bytes held did not settle it, and the caller must read the record from the
// stream. True means it is decided, even when *body is null, and *used is how far the read got.
bool recio_ReadRecordAt(int type, const unsigned char *at, std::size_t n, int64_t rest,
                        int32_t fileVersion, int32_t *error, RecordBodyPtr *body,
                        std::size_t *used) {
  if (type != POINT || rest < static_cast<int64_t>(n))
    return false;
  // ReadPointHeld gets the first try; the field by field decoding below runs only when it
  // declines.
  if (recio_ReadPointHeld(at, n, rest, fileVersion, body, used))
    return true;
  const int32_t before = error ? *error : 0;
  BufferIn in{at, at, at + n, rest, fileVersion, error};
  RecordBodyPtr read;
  if (in.Fits(16)) {
    Start st = ReadStart(in);
    if (static_cast<int>(st.presence & 63u) == type) {
      try {
        read = ReadPoint(in, st);
      } catch (const std::bad_alloc &) {
        // As recio_ReadRecord: no memory for the body ends the read.
        if (error)
          *error = 1;
        *body = nullptr;
        *used = 0;
        // True, so that the caller stops at the error and does not try the same point again from
        // the stream.
        return true;
      }
    }
  }
  // Fields past the bytes held were read as zero, so neither the body nor an error from this try
  // means anything. The error is put back as it was, and the stream read decides.
  if (in.over) {
    if (error)
      *error = before;
    return false;
  }
  *body = std::move(read);
  *used = static_cast<std::size_t>(in.p - at);
  return true;
}

bool recio_ReadPointHeld(const unsigned char *at, std::size_t n, int64_t rest, int32_t fileVersion,
                         RecordBodyPtr *body, std::size_t *used) {
  // One form for each thread, kept between calls, so that a run of points shares it and threads
  // reading at the same time do not.
  thread_local recio::PointForm form;
  return recio::ReadPointHeld(at, n, rest, fileVersion, form, body, used);
}
