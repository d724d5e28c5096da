// Reading of record bodies: the parts the body reader shares with a caller that reads many
// point bodies held whole in memory and inlines their reading.
//
// A reading context (Src) gives get<T>(), bytes(), skip(), Fits(), version and text(), the
// last reading a text of a length just read into a string.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/file/stream.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"

namespace recio {

namespace fld = corvex::field;

// Reading context of a body that lies whole in memory, its size worked out before (see
// PointHeldWhole): every field is there, and every count it gives fits in the rest of the file.
struct WholeIn {
  const unsigned char *p;
  int32_t version;
  const unsigned char *end; // of the bytes that may be read, past the body too

  static constexpr bool Fits(int64_t) { return true; }
  template <class T> T get() {
    using U = typename corvex::io::detail::Bits<sizeof(T)>::type;
    const U bits = corvex::io::detail::Unpack<U>(p, std::make_index_sequence<sizeof(T)>{});
    T value;
    std::memcpy(&value, &bits, sizeof value);
    p += sizeof(T);
    return value;
  }
  void bytes(void *data, std::size_t n) {
    std::memcpy(data, p, n);
    p += n;
  }
  void skip(std::size_t n) { p += n; }
  // The length of the text of `n` bytes at p, up to its first zero byte.
  std::size_t textLength(std::size_t n) const {
#if defined(__SSE2__)
    // A short text is looked at in one load of 16 bytes where as many can be read.
    if (n <= 16 && end - p >= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
      const auto zeros =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
      return static_cast<std::size_t>(__builtin_ctz(zeros | (1u << n)));
    }
#endif
    return strnlen(reinterpret_cast<const char *>(p), n);
  }
  // The text of `n` bytes at p, up to its first zero byte, into `out`; one whose storage
  // cannot be had is dropped.
  [[gnu::always_inline]] void text(std::string *out, std::size_t n) {
    const char *at = reinterpret_cast<const char *>(p);
    try {
      const std::size_t length = textLength(n);
      if (out->empty() && length < 16 && end - p >= 16) {
        // A fresh body's short text: copied in 15 bytes at once, with no call (the bytes
        // past its end are then cut off).
        out->append(at, 15);
        out->erase(length);
      } else if (out->empty()) {
        out->append(at, length); // a fresh body's: no overlap to look for
      } else {
        out->assign(at, length);
      }
    } catch (const std::bad_alloc &) {
    }
    p += n;
  }
};

struct Start {
  RecordHeader h;
  uint32_t presence = 0;
};

template <class Src> Start ReadStart(Src &in) {
  Start st;
  st.h.count = in.template get<uint16_t>();
  st.h.group = in.template get<uint16_t>();
  st.h.layer = in.template get<int16_t>();
  st.h.linetype = in.template get<uint8_t>();
  st.h.colour = in.template get<uint8_t>();
  st.h.link = in.template get<uint32_t>();
  st.presence = in.template get<uint32_t>();
  return st;
}

// The header fields of the file go into a fresh body (its presence word stays its own).
inline void TakeHeader(RecordBody &b, const Start &st) {
  b.h.group = st.h.group;
  b.h.layer = st.h.layer;
  b.h.linetype = st.h.linetype;
  b.h.colour = st.h.colour;
  b.h.link = st.h.link;
}

// Reads a text; false when its length cannot be in the rest of the file. A text whose
// storage cannot be had is read and dropped.
template <class Src> [[gnu::always_inline]] inline bool ReadStr(Src &in, std::string *out) {
  uint16_t n = in.template get<uint16_t>();
  if (!in.Fits(n))
    return false;
  if (!out)
    in.skip(n);
  else
    in.text(out, n);
  return true;
}

template <class Src>
[[gnu::always_inline]] inline bool ReadAttrAndName(Src &in, RecordBody &b, uint32_t filePresence,
                                                   bool keepName) {
  if (filePresence & fld::kAttrBit) {
    int32_t link = in.template get<int32_t>();
    dntype_SetAttrLink(&b, link);
  }
  if (fld::kName.Get(filePresence))
    return ReadStr(in, keepName ? &b.name : nullptr);
  return true;
}

// ---- POINT

constexpr uint32_t kPtSwapMask = 0x3Fu << 11; // bits 11-16

inline uint32_t PointMemoryPresence(uint32_t f) {
  uint32_t links = (f >> 11) & 7u;
  uint32_t alpha = (f >> 14) & 7u;
  return (f & ~kPtSwapMask) | (alpha << 11) | (links << 14);
}

// What the presence word and count of a point's start and the file's version give the
// reader: the parts present, the constructor's flags and, for a body held whole, its size
// but for the name's text.
struct PointForm {
  uint32_t filePresence = 0;
  int count = -1;
  int32_t version = 0;
  uint32_t mp = 0; // the presence word as the body keeps it
  bool alpha = false;
  bool label = false;
  bool raw = false;
  bool name = false;
  int flags = 0;
  std::size_t least = 0; // bytes a body held whole needs at least (with the four past it)
  std::size_t head = 0;  // bytes up to the name's length word, or all but the tail
  std::size_t tail = 0;  // bytes after the name
  PointLayout layout;    // of the body made

  PointForm() = default;
  // None yet, for a file of `fileVersion`.
  explicit PointForm(int32_t fileVersion) : version(fileVersion) {}
  PointForm(uint32_t presence, int n, int32_t fileVersion)
      : filePresence(presence), count(n), version(fileVersion) {
    mp = PointMemoryPresence(presence);
    alpha = fld::kPtAlpha.Get(mp) != 0 && version >= 875;
    label = fld::kPtLabel.Get(mp) != 0;
    raw = label && (mp & fld::kPtRawBit) && version >= 881;
    name = fld::kName.Get(mp) != 0;
    flags = ((mp & fld::kAttrBit) ? 2 : 0) | (name ? 4 : 0) | (label ? 8 : 0) | (alpha ? 32 : 0) |
            (raw ? 64 : 0) | (n > 0 ? 16 : 0);
    const std::size_t links = 4 * static_cast<std::size_t>(n);
    least = 16 + 32 + links;
    head = 16 + 28 + links + ((mp & fld::kAttrBit) ? 4 : 0);
    tail = (label ? 8 : 0) + (alpha ? corvex::kAlphaNameLen : 0) + (raw ? 4 : 0);
    layout = dntype_PointLayout(flags, n);
  }
};

// With `made` the body is made from the form's layout (std::bad_alloc where the constructor
// gives none), in a slot of `from` where given.
template <class Src>
[[gnu::always_inline]] inline RecordBodyPtr
ReadPoint(Src &in, const Start &st, const PointForm &form, bool made, PointBodies *from = nullptr) {
  const uint32_t mp = form.mp;
  const bool alpha = form.alpha;
  int n = st.h.count;
  if (!in.Fits(32 + 4 * static_cast<int64_t>(n)))
    return nullptr;
  RecordBodyPtr body =
      made ? dntype_NewPoint(form.layout, from) : dntype_CreatePoint(form.flags, n);
  if (!body)
    throw std::bad_alloc(); // no memory for it: the read cannot go on past it
  auto &b = static_cast<PointBody &>(*body);
  TakeHeader(b, st);
  b.x = in.template get<double>();
  b.y = in.template get<double>();
  b.z = in.template get<double>();
  b.number = in.template get<uint32_t>();
  uint32_t *links = n ? b.Links() : nullptr;
  for (int i = 0; i < n; ++i)
    links[i] = in.template get<uint32_t>();
  if (!ReadAttrAndName(in, b, mp, true))
    return nullptr;
  if (uint32_t *pair = b.LabelPair()) {
    pair[0] = in.template get<uint32_t>();
    pair[1] = in.template get<uint32_t>();
    if (in.version < 840)
      pair[0] &= ~(1u << 20);
  }
  if (alpha) {
    b.alphaName.assign(corvex::kAlphaNameLen, '\0');
    in.bytes(b.alphaName.data(), corvex::kAlphaNameLen);
    b.alphaName[corvex::kAlphaNameLen - 1] = '\0';
  }
  if (uint32_t *rawWord = b.RawWord())
    *rawWord = in.template get<uint32_t>();
  if (in.version <= 870) {
    b.number &= ~(1u << 26);
    for (int i = 0; i < n; ++i)
      links[i] &= ~(1u << 26);
  }
  if (alpha && !(b.number & static_cast<uint32_t>(corvex::kAlphaBit))) {
    // A name without the alphanumeric number is dropped.
    if (!dntype_ModifyPoint(body, 32, 0))
      throw std::bad_alloc(); // the record cannot be had as the file holds it
  }
  return body;
}

template <class Src> RecordBodyPtr ReadPoint(Src &in, const Start &st) {
  return ReadPoint(in, st, PointForm(st.presence, st.h.count, in.version), false);
}

// Whether the `n` bytes at `at` hold the whole point body of `form` that starts there, with
// room for the four bytes past the fixed fields the reader asks for.
inline bool PointHeldWhole(const unsigned char *at, std::size_t n, const PointForm &form) {
  if (n < form.least)
    return false;
  std::size_t size = form.head;
  if (form.name) {
    if (n < size + 2)
      return false;
    size +=
        2 + (static_cast<std::size_t>(at[size]) | (static_cast<std::size_t>(at[size + 1]) << 8));
  }
  return size + form.tail <= n;
}

// The point body that starts at `at`, in the `n` bytes there, where the rest of the file
// holds those bytes and the body is held whole in them (or its start names another type: no
// body then, and 16 bytes used); false, with nothing read, for any other and where no memory
// can be had for the body. `form` is the
// form of the last point read so, of a file of the same version, kept by the caller for the
// next; the body is made in a slot of `from` where given.
[[gnu::always_inline]] inline bool ReadPointWithin(const unsigned char *at, std::size_t n,
                                                   PointForm &form, RecordBodyPtr *body,
                                                   std::size_t *used, PointBodies *from = nullptr) {
  if (n < 16)
    return false;
  // A body held whole is read without a check per field: every check it would pass.
  WholeIn whole{at, form.version, at + n};
  const Start st = ReadStart(whole);
  if (static_cast<int>(st.presence & 63u) != corvex::POINT) {
    body->reset();
    *used = 16;
    return true;
  }
  // Points of a project mostly share one form.
  if (st.presence != form.filePresence || st.h.count != form.count)
    form = PointForm(st.presence, st.h.count, form.version);
  if (!PointHeldWhole(at, n, form))
    return false;
  try {
    *body = ReadPoint(whole, st, form, true, from);
  } catch (const std::bad_alloc &) {
    // Where the body ends is not known: left to the stream path, which reports it.
    return false;
  }
  *used = static_cast<std::size_t>(whole.p - at);
  return true;
}

// The same with `rest` bytes of the file from `at` on, for a file of `fileVersion`.
inline bool ReadPointHeld(const unsigned char *at, std::size_t n, int64_t rest, int32_t fileVersion,
                          PointForm &form, RecordBodyPtr *body, std::size_t *used) {
  if (rest < static_cast<int64_t>(n))
    return false;
  if (form.version != fileVersion)
    form = PointForm(fileVersion);
  return ReadPointWithin(at, n, form, body, used);
}

} // namespace recio
