// Keyed parameter changes of the database table: one field of a point, set or text record
// chosen by a key word (case ignored), and the label state of a point or set read into the
// exchange registers.
#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "core/records/dntype_text.h"
#include "core/records/points.h"
#include "core/records/ptlabel.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/table.h"
#include "core/runtime/undo.h"
#include "fenlow.h"
#include "macro/builtins/dnl_db_rows.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl_args.h"

namespace {

using namespace dnlargs;
using namespace corvex;

// ChangePoint compares a stored z with this for exact equality, so a z that is merely close to it
// counts as a real elevation.
constexpr double kUnsetZ = -9.99e29;
constexpr int kNameMaxChars = 80;

// The key of argument k, upper-cased (at most 255 characters).
std::string Key(int n, int k) {
  char key[256];
  String(n, k, key, sizeof key);
  std::string s(key);
  // The cast to unsigned char matters because toupper is undefined for a negative char, which
  // bytes above 127 become where char is signed.
  for (char &ch : s)
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// The width must stay below 32, since shifting 1u by 32 is undefined; the widest field used here
// has 8 bits.
uint32_t Bits(uint32_t word, int shift, int width) {
  return (word >> shift) & ((1u << width) - 1u);
}
// Stores the value's low bits in the field; the field's previous value.
int32_t PutBits(uint32_t &word, int shift, int width, int32_t value) {
  // With word 0x21, shift 4, width 4 and value 0x13 the mask is 0xF0, the old value 2 is returned
  // and the word becomes 0x31: the excess high bits of the value are dropped instead of spilling
  // into the neighbouring field. A value of -1 fills the field with ones.
  const uint32_t mask = ((1u << width) - 1u) << shift;
  const uint32_t old = Bits(word, shift, width);
  word = (word & ~mask) | ((static_cast<uint32_t>(value) << shift) & mask);
  return static_cast<int32_t>(old);
}

// ---- Points

PointBody *PointOf(int32_t record) { return static_cast<PointBody *>(rec_GetBody(record)); }

// The point's label pair, the part added when missing; none when that fails.
uint32_t *LabelPair(int32_t record) {
  // The body is looked up afresh after rec_Modify, because adding a part can replace the body and
  // leave an earlier pointer stale.
  if (!PointOf(record)->LabelPair()) {
    int32_t error = 0;
    if (!rec_Modify(record, 9, 0, &error))
      return nullptr;
  }
  return PointOf(record)->LabelPair();
}

// One bit field of the first word of the label pair: shift is its lowest bit, width its bit count.
struct LabelField {
  const char *key;
  int shift, width;
};
// Together these fields fill all 32 bits of the word without overlap, so widening or moving one
// means moving its neighbours too. CheckPoint reads the same positions as literal numbers and has
// to be kept in step.
constexpr LabelField kLabelFields[] = {
    {"LABEL_X", 0, 4},        {"LABEL_Y", 4, 4},        {"LABEL_Z", 8, 4},
    {"LABEL_NAME", 12, 4},    {"LABEL_PNT", 16, 4},     {"LABEL_NEWSTYLE", 20, 1},
    {"LABEL_MIRRORX", 21, 1}, {"LABEL_ADDLINE", 22, 1}, {"LABEL_STYLEIDX", 23, 8},
    {"LABEL_ON", 31, 1},
};

// I0-10 and D1-3 from the point's label part; I1-10 and D1-3 cleared without one.
void CheckPoint(int32_t record) {
  DnlHostRegisters &r = dnl_Registers();
  for (int k = 1; k <= 10; ++k)
    r.i[k] = 0;
  r.d[1] = r.d[2] = r.d[3] = 0;
  const uint32_t *pair = PointOf(record)->LabelPair();
  if (!pair)
    return;
  // I0 is written only from here on, so a point without a label part does not set it in this
  // function.
  const uint32_t w = pair[0];
  r.i[0] = static_cast<int32_t>(Bits(w, 31, 1));
  // The five 4-bit fields from bit 0 upward go to I1-5 in table order, LABEL_X to LABEL_PNT; a
  // word of 0x54321 gives 1, 2, 3, 4, 5.
  for (int k = 0; k < 5; ++k)
    r.i[1 + k] = static_cast<int32_t>(Bits(w, 4 * k, 4));
  const PointLabelSettings *s = ptlabel_Settings();
  // I6 and D2 come from the shared label settings and not from this record, so they read the same
  // for each point; 0 stands in when there are no settings.
  r.i[6] = s ? s->blockWords[0] : 0;
  r.i[7] = static_cast<int32_t>(Bits(w, 20, 1));
  r.i[8] = static_cast<int32_t>(Bits(w, 21, 1));
  r.i[9] = static_cast<int32_t>(Bits(w, 22, 1));
  r.i[10] = static_cast<int32_t>(Bits(w, 23, 8));
  // The second word holds the bits of a float, the one stored by SYMBOL_SIZE, so it is
  // reinterpreted and not converted.
  r.d[1] = std::bit_cast<float>(pair[1]);
  r.d[2] = s ? s->blockAngle : 0;
  // Undoes the packing of SYMBOL_ROT: bits 4-7 are the low digit and bits 0-3 the high digit of a
  // count of 2-degree steps. Digits 13 and 2 give (13 + 32) * 2 = 90 degrees. The same bits are
  // LABEL_Y and LABEL_X.
  r.d[3] = (Bits(w, 4, 4) + 16.0 * Bits(w, 0, 4)) * 2;
}

// The number bits become the value's low 26 bits when that names a free numeric point; the
// point index follows. A number in use, an alphanumeric point or number is refused.
void Renumber(int32_t record, int32_t value) {
  PointBody *p = PointOf(record);
  const int32_t old = static_cast<int32_t>(p->number) & kPointNumberMask;
  const int32_t wanted = value & kPointNumberMask;
  // Asking for the number the point already has ends here, otherwise its own index entry would
  // look like a number in use. Zero is refused as well.
  if (wanted == old || (old & kAlphaBit) || (wanted & kAlphaBit) || wanted < 1)
    return;
  int32_t *to = rec_PointEntry(wanted);
  int32_t *from = rec_PointEntry(old);
  if (!to || *to != 0)
    return;
  // The unlinking goes by the old number, so it runs while the index and the body still carry that
  // number; the body is then looked up again before it is written.
  dntype_PtUnlinkDtm(old);
  p = PointOf(record);
  // The old entry is cleared only if it leads to this record; an entry held by another record with
  // the same number stays.
  if (from && *from == record)
    *from = 0;
  *to = record;
  // Only the number bits are replaced; the bits above them, such as the NOT_IN_DTM flag at bit 26,
  // survive the renumbering.
  p->number =
      (p->number & ~static_cast<uint32_t>(kPointNumberMask)) | static_cast<uint32_t>(wanted);
  RecordTable *t = rec_Table();
  // Keeps the floor from lying above the number that was just given up.
  t->pointFloor = std::min(t->pointFloor, old);
}

// Label fields, SYMBOL and NOT_IN_DTM return the previous value; the other keys, an unknown key
// and a label part that can't be added return 0. The value argument is fetched inside each branch
// because its type depends on the key.
int32_t ChangePoint(int n, int32_t record, const std::string &key) {
  for (const LabelField &f : kLabelFields)
    if (key == f.key) {
      const int32_t value = Int(n, 3);
      uint32_t *pair = LabelPair(record);
      return pair ? PutBits(pair[0], f.shift, f.width, value) : 0;
    }
  if (key == "NAME") {
    char name[256];
    String(n, 3, name, sizeof name);
    dntype_DecodeTextEscapes(name);
    // The cut comes after decoding, so the limit of 80 counts decoded characters and not the
    // escapes as typed.
    name[kNameMaxChars] = '\0';
    int32_t error = 0;
    rec_PutName(record, name, &error);
  } else if (key == "NUMBER") {
    Renumber(record, Int(n, 3));
  } else if (key == "X" || key == "Y") {
    const double v = Number(n, 3);
    // The point is unlinked while it still has its old position, and rec_PointPlaced is called
    // only once the new coordinate is stored; keep this order.
    dntype_PtUnlinkDtm(static_cast<int32_t>(PointOf(record)->number) & kPointNumberMask);
    (key == "X" ? PointOf(record)->x : PointOf(record)->y) = v;
    rec_PointPlaced(record);
  } else if (key == "Z") {
    const double v = Number(n, 3);
    // Only a change between unset and set unlinks the point: going from kUnsetZ to 12 does, going
    // from 10 to 12 does not.
    if ((PointOf(record)->z == kUnsetZ) != (v == kUnsetZ))
      dntype_PtUnlinkDtm(static_cast<int32_t>(PointOf(record)->number) & kPointNumberMask);
    PointOf(record)->z = v;
  } else if (key == "LABEL_ROT") {
    // This changes the shared label settings and not the record, so the angle that CHECK reports
    // in D2 changes for other points too.
    const double v = Number(n, 3);
    if (PointLabelSettings *s = ptlabel_Settings())
      s->blockAngle = static_cast<float>(v);
  } else if (key == "CHECK") {
    CheckPoint(record);
  } else if (key == "SYMBOL") {
    const int32_t value = Int(n, 3);
    const int32_t old = PointOf(record)->h.linetype;
    // Only the low 8 bits are kept, so 300 is stored as 44.
    PointOf(record)->h.linetype = static_cast<uint8_t>(value);
    return old;
  } else if (key == "SYMBOL_SIZE") {
    const double v = Number(n, 3);
    if (uint32_t *pair = LabelPair(record))
      pair[1] = std::bit_cast<uint32_t>(static_cast<float>(v));
  } else if (key == "SYMBOL_ROT") {
    double angle = Number(n, 3);
    GEO_ThreesixtyAngle(&angle);
    // Rounds to the nearest 2-degree step, halves upward: 45 gives 23, read back as 46. An angle
    // of 359 gives 180, a full turn, which becomes step 0.
    int steps = static_cast<int>(std::floor((angle + 1) / 2));
    if (steps > 179)
      steps = 0;
    if (uint32_t *pair = LabelPair(record)) {
      // The step count is split into two base-16 digits, so 179 is stored as 3 in bits 4-7 and 11
      // in bits 0-3. This overwrites whatever LABEL_Y and LABEL_X had put there.
      PutBits(pair[0], 4, 4, steps % 16);
      PutBits(pair[0], 0, 4, std::min(steps / 16, 15));
    }
  } else if (key == "NOT_IN_DTM") {
    const int32_t value = Int(n, 3);
    return PutBits(PointOf(record)->number, 26, 1, value);
  }
  return 0;
}

// ---- Sets

SetBody *SetOf(int32_t record) { return static_cast<SetBody *>(rec_GetBody(record)); }

// This is a bit of the presence word in the set's header, unrelated to bit 29 of an element word,
// which is REVERSE.
constexpr uint32_t kLotLabelBit = 29;

// The fill and cut part's bytes (slopes at 0 and 4, modes at 8 and 9), added when missing.
unsigned char *PlaceBytes(int32_t set, bool add) {
  // The presence field doubles as the slot number of the part, with 0 meaning that the set has
  // none. With add false the set is never altered, which lets CheckSet use this for pure reading.
  uint32_t k = field::kSetPlace.Get(SetOf(set)->h.presence);
  if (!k && add) {
    int32_t error = 0;
    if (!rec_Modify(set, 1 | 16, 0, &error))
      return nullptr;
    // The slot number was 0 before the part was added, so it has to be read again.
    k = field::kSetPlace.Get(SetOf(set)->h.presence);
  }
  return k ? SetOf(set)->SlotBytes(k) : nullptr;
}

// Element 0 asks about the set itself, 1 to count about one element, and the same registers then
// carry different things. An element out of range leaves the registers untouched.
void CheckSet(int32_t set, int element) {
  DnlHostRegisters &r = dnl_Registers();
  SetBody *s = SetOf(set);
  if (element != 0) {
    if (element < 1 || element > s->h.count)
      return;
    const uint32_t w = s->Elements()[element - 1];
    r.i[1] = static_cast<int32_t>(Bits(w, 30, 1));
    r.i[2] = static_cast<int32_t>(Bits(w, 27, 1));
    r.i[3] = static_cast<int32_t>(Bits(w, 29, 1));
    r.i[4] = static_cast<int32_t>(Bits(w, 31, 1));
    const size_t e = static_cast<size_t>(element - 1);
    // The style list can be shorter than the element list; an element beyond its end reports style
    // 0.
    r.i[5] = e < s->styles.size() ? s->styles[e] : 0;
    const LabelTableSettings *t = table_Settings();
    r.i[6] = t ? t->segInfo.currentStyle : 0;
    return;
  }
  r.i[1] = static_cast<int32_t>(field::kSetDesign.Get(s->h.presence));
  // Without this part only I2 is set, to 0; I3, I4, D1 and D2 keep their earlier contents, so a
  // macro must test I2 first. I6 depends on I5 in the same way.
  const unsigned char *place = PlaceBytes(set, false);
  r.i[2] = place ? 1 : 0;
  if (place) {
    float slopes[2];
    std::memcpy(slopes, place, sizeof slopes);
    // Modes are read as signed bytes, so a stored 255 comes back as -1.
    r.i[3] = static_cast<int8_t>(place[8]);
    r.i[4] = static_cast<int8_t>(place[9]);
    r.d[1] = slopes[0];
    r.d[2] = slopes[1];
  }
  r.i[5] = field::kSetLabel.Get(s->h.presence) ? 1 : 0;
  if (r.i[5])
    r.i[6] = static_cast<int32_t>(Bits(s->h.presence, kLotLabelBit, 1));
}

int32_t ChangeSet(int n, int32_t set, int element, const std::string &key) {
  struct ElementFlag {
    const char *key;
    int bit;
  };
  static constexpr ElementFlag kFlags[] = {
      {"LABEL_ON", 30}, {"FLIP", 31}, {"REVERSE", 29}, {"VISIBLE", 27}};
  // Elements are numbered from 1, so element 0, the set itself, fails this test and the
  // per-element keys then change nothing and return 0.
  const bool inSet = element >= 1 && element <= SetOf(set)->h.count;
  for (const ElementFlag &f : kFlags)
    if (key == f.key) {
      const int32_t value = Int(n, 4);
      return inSet ? PutBits(SetOf(set)->Elements()[element - 1], f.bit, 1, value) : 0;
    }
  if (key == "CHECK") {
    CheckSet(set, element);
  } else if (key == "LOT_LABEL") {
    return PutBits(SetOf(set)->h.presence, kLotLabelBit, 1, Int(n, 4));
  } else if (key == "SMOOTH") {
    const int32_t value = Int(n, 4);
    const int32_t old = static_cast<int32_t>(field::kSetDesign.Get(SetOf(set)->h.presence));
    // Two bits are kept, so a value of 5 is stored as 1.
    field::kSetDesign.Set(SetOf(set)->h.presence, static_cast<uint32_t>(value) & 3u);
    return old;
  } else if (key == "LABEL_STYLE") {
    const int32_t value = Int(n, 4);
    std::vector<uint8_t> &styles = SetOf(set)->styles;
    // For element 0 this wraps to a huge index; the inSet test below rejects it before the list is
    // touched.
    const size_t e = static_cast<size_t>(element - 1);
    if (!inSet || e >= styles.size())
      return 0;
    const int32_t old = styles[e];
    styles[e] = static_cast<uint8_t>(value);
    return old;
  } else if (key == "FILL_MODE" || key == "CUT_MODE") {
    const int32_t value = Int(n, 4);
    unsigned char *place = PlaceBytes(set, true);
    if (!place)
      return 0;
    unsigned char &mode = place[key == "FILL_MODE" ? 8 : 9];
    const int32_t old = static_cast<int8_t>(mode);
    mode = static_cast<unsigned char>(value);
    return old;
  } else if (key == "FILL_SLOPE" || key == "CUT_SLOPE") {
    const float value = static_cast<float>(Number(n, 4));
    // The slope is copied bytewise because the part is a plain byte array, and no old value is
    // returned for the slope keys.
    if (unsigned char *place = PlaceBytes(set, true))
      std::memcpy(place + (key == "FILL_SLOPE" ? 0 : 4), &value, sizeof value);
  }
  return 0;
}

// ---- Texts

TextBody *TextOf(int32_t record) { return static_cast<TextBody *>(rec_GetBody(record)); }

void ChangeText(int n, int32_t record, const std::string &key) {
  struct WordField {
    const char *key;
    int shift, width;
  };
  // SLANT, handled further down, takes bits 8-15 of the same word, between LOC_TYPE and FONT; bits
  // 29-31 are not touched by any key.
  static constexpr WordField kWord[] = {
      {"FONT", 16, 7}, {"HJUST", 23, 3}, {"VJUST", 26, 3}, {"LOC_TYPE", 0, 8}};
  for (const WordField &f : kWord)
    if (key == f.key) {
      PutBits(TextOf(record)->word, f.shift, f.width, Int(n, 3));
      return;
    }
  if (key == "TEXT") {
    DnlString *s = StringObject(n, 3);
    // The length comes from the string object, and the copy gives dntype_SetTextString a writable
    // buffer of its own.
    std::string copy(dnl_StringText(s), static_cast<size_t>(s->length));
    int32_t error = 0;
    dntype_SetTextString(record, copy.data(), &error);
  } else if (key == "LAYER") {
    const int32_t layer = Int(n, 3);
    if (dnl_GuardLayer(layer))
      TextOf(record)->h.layer = static_cast<int16_t>(layer);
  } else if (key == "COLOR") {
    TextOf(record)->h.colour = static_cast<uint8_t>(Int(n, 3));
  } else if (key == "SLANT") {
    const double v = Number(n, 3);
    // The fraction is cut off and the low 8 bits are kept: 12.9 is stored as 12 and -10 as 246.
    PutBits(TextOf(record)->word, 8, 8, static_cast<int32_t>(static_cast<int64_t>(v)));
  } else if (key == "XORG" || key == "YORG" || key == "ZORG") {
    const double v = Number(n, 3);
    TextBody *t = TextOf(record);
    (key == "XORG" ? t->x : key == "YORG" ? t->y : t->z) = v;
  } else if (key == "HEIGHT" || key == "ASPECT" || key == "ROTATION") {
    const float v = static_cast<float>(Number(n, 3));
    TextBody *t = TextOf(record);
    (key == "HEIGHT" ? t->height : key == "ASPECT" ? t->widthRatio : t->angle) = v;
  }
}

} // namespace

// rec, key, value.
void dnl_ChangePointParam(int n) {
  dnl_CheckArgCount(n, 3);
  const int32_t record = Int(n, 1);
  const std::string key = Key(n, 2);
  if (!dnl_GuardRecordNodes(record, POINT, 0)) {
    dnl_ReturnInt(n, 0);
    return;
  }
  // The before-image must be saved before ChangePoint writes anything. It is taken for every key,
  // even CHECK or an unknown one.
  undo_SaveBefore(record);
  dnl_ReturnInt(n, ChangePoint(n, record, key));
}

// set, n, key, value.
void dnl_ChangeSetParam(int n) {
  dnl_CheckArgCount(n, 4);
  const int32_t set = Int(n, 1);
  const int element = Int(n, 2);
  const std::string key = Key(n, 3);
  // The element number goes into the guard as well, and a refusal returns 0, which looks the same
  // as a previous value of 0.
  if (!dnl_GuardRecordNodes(set, SET, element)) {
    dnl_ReturnInt(n, 0);
    return;
  }
  undo_SaveBefore(set);
  dnl_ReturnInt(n, ChangeSet(n, set, element, key));
}

// rec, key, value: rec whatever happened.
void dnl_ChangeTextParam(int n) {
  dnl_CheckArgCount(n, 3);
  const int32_t record = Int(n, 1);
  const std::string key = Key(n, 2);
  if (dnl_GuardRecordNodes(record, TEXT, 0)) {
    undo_SaveBefore(record);
    ChangeText(n, record, key);
    // The extents depend on fields that the keys change, so they are recomputed after the change,
    // on a body looked up again since the text may have been replaced.
    dntype_UpdateTextExtents(TextOf(record));
  }
  dnl_ReturnInt(n, record);
}
