/*
 * Drives the open, header, close and create calls of the dgn library against small design files
 * that are assembled byte by byte and written to a test folder. A file is normally a 1536-byte
 * header element, some elements and a two-byte end-of-design word, sometimes padded to 512-byte
 * blocks. The tests then check return codes, the returned header, the bytes left on disk and the
 * shared table draxel::g_slots, where handle n is entry n - 1. Several tests set slot fields
 * directly to reach a state that would otherwise need a longer run of calls. Handles and slot
 * entries are reused, so a test that opens twice depends on the close in between.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "dgn_fixture.h"
#include "slots.h"

using namespace dgntest;

namespace {

// A 2D file of 1000 UORs per master unit whose global origin is (-5000, 2000, 0) UORs,
// so that its origin offset is (5, -2, 0) master units.
Header Plain2d() {
  // Fields not set here keep the defaults of Header. The origin offset is the negated global
  // origin divided by the units per master unit: -(-5000) / 1000 = 5 and -(2000) / 1000 = -2.
  Header h;
  h.globalOrigin[0] = -5000;
  h.globalOrigin[1] = 2000;
  return h;
}

// Joins header, elements and end word without padding, so a design with no elements is 1536 + 2 =
// 1538 bytes. Tests that need whole blocks wrap the result in PadToBlock, which makes that 2048.
Bytes Design(const Header &h, std::initializer_list<Bytes> elements = {}) {
  Bytes all = HeaderElement(h);
  for (const Bytes &e : elements)
    all.insert(all.end(), e.begin(), e.end());
  const Bytes end = EndWord();
  all.insert(all.end(), end.begin(), end.end());
  return all;
}

// The plane reaches this far to each side of the origin offset, in master units, as long as the
// file has 1000 UORs per master unit.
constexpr double kHalfPlane = 2147483.648;  // 2^31 / 1000

}  // namespace

class OpenTest : public DgnTest {};

TEST_F(OpenTest, DecodesTheHeader) {
  const std::string path = Make("plain.dgn", PadToBlock(Design(Plain2d())));
  const int16_t h = dgnOpen(path.c_str(), 0);
  ASSERT_EQ(h, 1);
  DgnFileHeader fh;
  // Fills the struct with a non-zero pattern, so that a field the call leaves alone, or a string
  // it does not terminate, fails the checks below.
  std::memset(&fh, 0x55, sizeof fh);
  ASSERT_EQ(dgnGetFileHeader(h, &fh), 0);
  EXPECT_EQ(fh.dimension, 2);
  EXPECT_EQ(fh.view, 0);
  EXPECT_STREQ(fh.fileName, path.c_str());
  EXPECT_STREQ(fh.units, "m ");
  EXPECT_EQ(fh.uorPerMaster, 1000.0);
  EXPECT_EQ(fh.origin[0], 5.0);
  EXPECT_EQ(fh.origin[1], -2.0);
  EXPECT_EQ(fh.origin[2], 0.0);
  // The low corner is the origin minus half the plane, 5 - 2147483.648 = -2147478.648, and the
  // high corner is the origin plus the same half.
  EXPECT_DOUBLE_EQ(fh.planeLow[0], 5.0 - kHalfPlane);
  EXPECT_DOUBLE_EQ(fh.planeHigh[1], -2.0 + kHalfPlane);
  EXPECT_DOUBLE_EQ(fh.planeLow[2], -kHalfPlane);

  const draxel::Slot &slot = draxel::g_slots[0];
  // The end of design is the offset of the end word, directly after the 1536-byte header, and not
  // the padded file size of 2048.
  EXPECT_EQ(slot.endOfDesign, 1536);
  EXPECT_EQ(slot.readCursor, 0);
  EXPECT_EQ(slot.filePosition, 0);
  EXPECT_EQ(slot.unit, 1);
  for (uint16_t w : slot.levelMask)
    EXPECT_EQ(w, 0xFFFF);
  EXPECT_EQ(slot.viewMatrix[0], 1.0);
  EXPECT_EQ(slot.viewMatrix[1], 0.0);
  EXPECT_EQ(slot.viewMatrix[8], 1.0);
  EXPECT_FALSE(slot.symbology);
  EXPECT_EQ(dgnClose(h), 0);
}

// With 12 sub-units per master unit the header reports the sub-unit name, otherwise the master
// name. The scale is not affected by this: for 12 it is still 8 * 12 = 96 UORs per master unit,
// although the name is "in".
TEST_F(OpenTest, UnitNameIsTheSubUnitsOnlyForTwelve) {
  struct {
    int32_t sub;
    const char *units;
  } const cases[] = {{12, "in"}, {10, "ft"}, {1, "ft"}, {120, "ft"}};
  for (const auto &c : cases) {
    Header h;
    h.subPerMaster = c.sub;
    h.uorPerSub = 8;
    h.master = "ft";
    h.sub = "in";
    const std::string path = Make("units.dgn", Design(h));
    const int16_t handle = dgnOpenR(path.c_str(), 0);
    ASSERT_GT(handle, 0);
    DgnFileHeader fh;
    ASSERT_EQ(dgnGetFileHeader(handle, &fh), 0);
    EXPECT_STREQ(fh.units, c.units) << c.sub;
    EXPECT_EQ(fh.uorPerMaster, 8.0 * c.sub);
    EXPECT_EQ(dgnClose(handle), 0);
  }
}

// Handles are handed out in slot order from 1 to 5, and a sixth open gives -4 in whichever mode it
// is asked for.
TEST_F(OpenTest, FiveSlotsAtMost) {
  const std::string path = Make("plain.dgn", Design(Plain2d()));
  for (int16_t expected = 1; expected <= 5; ++expected)
    EXPECT_EQ(dgnOpenR(path.c_str(), 0), expected);
  EXPECT_EQ(dgnOpenR(path.c_str(), 0), -4);
  EXPECT_EQ(dgnOpen(path.c_str(), 0), -4);
  EXPECT_EQ(dgnOpenCreate(Path("new.dgn").c_str(), path.c_str()), -4);
  // The full table has to be noticed before the seed is copied, otherwise the refused create would
  // leave a new file behind.
  EXPECT_FALSE(std::filesystem::exists(Path("new.dgn")));
  EXPECT_EQ(dgnClose(3), 0);
  EXPECT_EQ(dgnOpenR(path.c_str(), 0), 3);  // the first free slot
}

// Three refusals are told apart: -5 for a first element that cannot serve as a header, -99 when
// the file ends or the end word comes before a whole first element, and in both cases the slot
// must be free again.
TEST_F(OpenTest, RefusedFilesLeaveTheSlotFree) {
  // An element takes two words more than its count, so this one is 2 * (200 + 2) = 404 bytes and
  // ends well before the header's units fields.
  Bytes shortHeader = Element(9, 8, 200);
  const Bytes fullHeader = HeaderElement(Plain2d());
  // The length word still claims 1536 bytes while just 1000 are there, so the read runs into the
  // end of the file.
  const Bytes cutHeader(fullHeader.begin(), fullHeader.begin() + 1000);
  Header zeroUnits = Plain2d();
  zeroUnits.uorPerSub = 0;
  struct {
    const char *what;
    Bytes bytes;
    int16_t code;
  } const cases[] = {
      {"line first", Join({Element(3, 1, 20), EndWord()}), -5},
      {"type 5 not on level 8", Join({Element(5, 3, 766), EndWord()}), -5},
      {"end-of-design word first", PadToBlock(EndWord()), -99},
      {"empty file", Bytes{}, -99},
      {"header cut short by the file's end", cutHeader, -99},
      {"header too short to hold the units", Join({shortHeader, EndWord()}), -5},
      {"no units of resolution", Design(zeroUnits), -5},
      {"first element longer than any header", Join({Element(9, 8, 1000), EndWord()}), -5},
  };
  for (const auto &c : cases) {
    const std::string path = Make("bad.dgn", c.bytes);
    EXPECT_EQ(dgnOpen(path.c_str(), 0), c.code) << c.what;
    EXPECT_EQ(dgnOpenR(path.c_str(), 0), c.code) << c.what;
    for (const draxel::Slot &slot : draxel::g_slots)
      EXPECT_FALSE(slot.open) << c.what;
  }
  // Sixteen refused opens came before this one. Getting handle 1 shows that none of them kept a
  // slot.
  const std::string good = Make("good.dgn", Design(Plain2d()));
  EXPECT_EQ(dgnOpen(good.c_str(), 0), 1);
}

TEST_F(OpenTest, MissingFilesNamesAndViews) {
  const std::string good = Make("good.dgn", Design(Plain2d()));
  EXPECT_EQ(dgnOpen(Path("missing.dgn").c_str(), 0), -1);
  EXPECT_EQ(dgnOpenR(Path("missing.dgn").c_str(), 0), -1);
  // On Linux a plain read-only open() of a folder succeeds, so a successful open() alone is not
  // enough to accept a path.
  EXPECT_EQ(dgnOpenR(dir_.c_str(), 0), -1);  // a folder
  EXPECT_EQ(dgnOpen("", 0), -1);
  EXPECT_EQ(dgnOpen(nullptr, 0), -1);
  // Views run from 0 to 8. A view outside that range is refused with the same -1 as a missing
  // file, even though the file itself is good.
  EXPECT_EQ(dgnOpenR(good.c_str(), 9), -1);
  EXPECT_EQ(dgnOpenR(good.c_str(), 100), -1);
  EXPECT_EQ(dgnOpenR(good.c_str(), -1), -1);
  for (const draxel::Slot &slot : draxel::g_slots)
    EXPECT_FALSE(slot.open);
  const int16_t h = dgnOpenR(good.c_str(), 8);
  ASSERT_EQ(h, 1);
  DgnFileHeader fh;
  ASSERT_EQ(dgnGetFileHeader(h, &fh), 0);
  EXPECT_EQ(fh.view, 8);
}

TEST_F(OpenTest, HandlesAreChecked) {
  DgnFileHeader fh{};
  // Two codes are kept apart: -10 for a number that can never be a handle, outside 1 to 5, and -2
  // for a handle in range whose slot is not open.
  for (int16_t bad : {0, 6, -1, 32767}) {
    EXPECT_EQ(dgnClose(bad), -10);
    EXPECT_EQ(dgnGetFileHeader(bad, &fh), -10);
    EXPECT_EQ(dgnWriteFileHeader(bad, &fh), -10);
  }
  const std::string good = Make("good.dgn", Design(Plain2d()));
  ASSERT_EQ(dgnOpen(good.c_str(), 0), 1);
  EXPECT_EQ(dgnClose(1), 0);
  EXPECT_EQ(dgnClose(1), -2);
  EXPECT_EQ(dgnGetFileHeader(1, &fh), -2);
  EXPECT_EQ(dgnWriteFileHeader(1, &fh), -2);
  EXPECT_EQ(dgnGetFileHeader(2, &fh), -2);
}

TEST_F(OpenTest, NamesEndAtZeroOrAfterTheirLastNonBlank) {
  const std::string good = Make("good.dgn", Design(Plain2d()));
  // A fixed field of 300 characters: the name, then blanks, no zero byte among the first 254.
  std::string field = good + std::string(300 - good.size(), ' ');
  // Guards the set-up: if the test folder's path were too long, the name would not end in blanks
  // within the first 254 characters and the test would check something else.
  ASSERT_LT(good.size(), 254u);
  const int16_t h = dgnOpenR(field.c_str(), 0);
  ASSERT_EQ(h, 1);
  // The slot keeps the name without the trailing blanks.
  EXPECT_STREQ(draxel::g_slots[0].name, good.c_str());
  dgnClose(h);

  // A name too long to keep is refused, not cut to some other file's name.
  std::string longName = dir_.string() + "/" + std::string(260, 'a');
  EXPECT_EQ(dgnOpenR(longName.c_str(), 0), -1);
  EXPECT_EQ(dgnOpenCreate(longName.c_str(), good.c_str()), -1);
}

// The folder name alone has 90 characters, so the path is certain to exceed the 80 that the header
// returns. The open itself must use the full path, and just the reported name is cut.
TEST_F(OpenTest, FileNameOfTheHeaderHoldsEightyCharacters) {
  const std::string folder = Path(std::string(90, 'd'));
  std::filesystem::create_directory(folder);
  const std::string path = folder + "/x.dgn";
  WriteFile(path, Design(Plain2d()));
  const int16_t h = dgnOpenR(path.c_str(), 0);
  ASSERT_EQ(h, 1);
  DgnFileHeader fh;
  // With no zero byte left in the struct, the string comparison below also proves that the call
  // writes a terminator after the 80 characters.
  std::memset(&fh, 'z', sizeof fh);
  ASSERT_EQ(dgnGetFileHeader(h, &fh), 0);
  EXPECT_EQ(std::string(fh.fileName), path.substr(0, 80));
}

// A type 5 element on level 8 is accepted as the first element, but it carries no units, origin or
// views. The scale then becomes 1, the unit name two blanks, and the requested view 2 shows all
// levels through an identity matrix.
TEST_F(OpenTest, HeaderlessFileTakesDefaults) {
  Bytes first = Element(5, 8, 766);
  first[0] = 0xC8;  // 3D
  const std::string path = Make("nohead.dgn", Join({first, Element(3, 1, 12), EndWord()}));
  const int16_t h = dgnOpen(path.c_str(), 2);
  ASSERT_EQ(h, 1);
  DgnFileHeader fh;
  ASSERT_EQ(dgnGetFileHeader(h, &fh), 0);
  EXPECT_EQ(fh.dimension, 3);
  EXPECT_STREQ(fh.units, "  ");
  EXPECT_EQ(fh.uorPerMaster, 1.0);
  EXPECT_EQ(fh.origin[0], 0.0);
  // With one UOR per master unit and origin 0, the high corner is 2^31 itself.
  EXPECT_EQ(fh.planeHigh[0], 2147483648.0);
  const draxel::Slot &slot = draxel::g_slots[0];
  EXPECT_EQ(slot.endOfDesign, 1536 + 28);
  EXPECT_EQ(slot.levelMask[3], 0xFFFF);
  EXPECT_EQ(slot.viewMatrix[4], 1.0);
}

// The level mask is four 16-bit words, and level n is bit (n - 1) % 16 of word (n - 1) / 16. Level
// 3 is bit 2 of word 0, and level 64 is bit 15 of word 3, stored 6 bytes after the first word.
TEST_F(OpenTest, ViewGivesLevelMaskAndMatrix) {
  Header h3 = Plain2d();
  h3.dimension = 3;
  Bytes head = HeaderElement(h3);
  Put16(head, ViewOffset(2, 48), 0x0005);  // levels 1 and 3
  Put16(head, ViewOffset(2, 54), 0x8000);  // level 64
  for (int i = 0; i < 9; ++i)
    PutDouble(head, ViewOffset(2, 80) + 8 * static_cast<size_t>(i), i + 1.0);
  std::string path = Make("view3d.dgn", Join({head, EndWord()}));
  int16_t h = dgnOpenR(path.c_str(), 2);
  ASSERT_EQ(h, 1);
  const draxel::Slot &s3 = draxel::g_slots[0];
  EXPECT_EQ(s3.levelMask[0], 0x0005);
  EXPECT_EQ(s3.levelMask[1], 0);
  EXPECT_EQ(s3.levelMask[3], 0x8000);
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(s3.viewMatrix[i], i + 1.0);
  dgnClose(h);

  // A 2D view stores four doubles, a 2 by 2 matrix row by row, where a 3D view stores nine.
  Bytes head2 = HeaderElement(Plain2d());
  for (int i = 0; i < 4; ++i)
    PutDouble(head2, ViewOffset(2, 80) + 8 * static_cast<size_t>(i), i + 1.0);
  path = Make("view2d.dgn", Join({head2, EndWord()}));
  h = dgnOpenR(path.c_str(), 2);
  ASSERT_EQ(h, 1);
  // The 2 by 2 matrix lands in the upper left corner, so the stored 3 moves from index 2 to index
  // 3, and the last diagonal element becomes 1 to leave z unchanged.
  const double expected[9] = {1, 2, 0, 3, 4, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(draxel::g_slots[0].viewMatrix[i], expected[i]) << i;
}

TEST_F(OpenTest, LevelSymbologyNeedsItsElement) {
  Bytes head = HeaderElement(Plain2d());
  // This bit switches level symbology on for view 3 alone, so the same file can be opened with
  // view 1 below without a table.
  Put16(head, ViewOffset(3, 46), 0x0400);
  const std::string without = Make("nosymb.dgn", Join({head, Element(3, 1, 20), EndWord()}));
  // The search for the table runs to the end of the design without finding one, and the open fails
  // rather than going on without the overrides.
  EXPECT_EQ(dgnOpen(without.c_str(), 3), -99);
  EXPECT_FALSE(draxel::g_slots[0].open);
  EXPECT_EQ(dgnOpen(without.c_str(), 1), 1);  // view 1 has level symbology off
  dgnClose(1);

  // Entry i describes level i + 1. Each word holds the colour in its high byte, the weight in bits
  // 3 to 7 and the style in bits 0 to 2, so colour 7, weight 5 and style 2 give 0x072A.
  std::vector<uint16_t> levels(63, 0);
  levels[0] = static_cast<uint16_t>(7 << 8 | 5 << 3 | 2);    // level 1: colour 7, weight 5, style 2
  levels[62] = static_cast<uint16_t>(255 << 8 | 31 << 3 | 7);  // level 63
  // Colour and weight overridden, style too (bit 0 clear); a deleted element and one too
  // long for the element buffer come first and are passed over.
  Bytes deleted = Element(10, 0, 76);
  // The top bit of an element's first word marks it as deleted.
  deleted[1] |= 0x80;
  const std::string with =
      Make("symb.dgn", Join({head, Element(3, 1, 20), deleted, Element(37, 1, 900),
                             LevelSymbology(0x6, levels), EndWord()}));
  const int16_t h = dgnOpen(with.c_str(), 3);
  ASSERT_EQ(h, 1);
  const draxel::Slot &slot = draxel::g_slots[0];
  EXPECT_TRUE(slot.symbology);
  EXPECT_TRUE(slot.colourOverride);
  EXPECT_TRUE(slot.weightOverride);
  EXPECT_TRUE(slot.styleOverride);
  EXPECT_EQ(slot.levelColour[1], 7);
  EXPECT_EQ(slot.levelWeight[1], 5);
  EXPECT_EQ(slot.levelStyle[1], 2);
  EXPECT_EQ(slot.levelColour[63], 255);
  EXPECT_EQ(slot.levelWeight[63], 31);
  EXPECT_EQ(slot.levelStyle[63], 7);
  // The search for the table reads past the header, so the position has to be put back for the
  // caller's first read to start at the beginning of the file.
  EXPECT_EQ(slot.filePosition, 0);
  EXPECT_EQ(slot.readCursor, 0);
  dgnClose(h);

  // Only the switched-on overrides are stored.
  const std::string styleOnly =
      Make("style.dgn", Join({head, LevelSymbology(0x0, levels), EndWord()}));
  // The closed slot is taken again, so the reference above now shows the state of this second
  // open.
  ASSERT_EQ(dgnOpen(styleOnly.c_str(), 3), 1);
  EXPECT_FALSE(slot.colourOverride);
  EXPECT_FALSE(slot.weightOverride);
  EXPECT_TRUE(slot.styleOverride);
  // The table says colour 7, and the previous open stored 7 in this same slot. Zero therefore
  // shows both that the switched-off override is skipped and that the old value was cleared.
  EXPECT_EQ(slot.levelColour[1], 0);
  EXPECT_EQ(slot.levelStyle[1], 2);
}

// The end of design is where the last whole element ends, whether or not an end word follows. New
// elements would go there, so a broken tail must not be counted.
TEST_F(OpenTest, EndOfDesign) {
  Bytes deleted = Element(3, 1, 6);
  deleted[1] |= 0x80;
  // Once its count is overwritten, this 8-byte element claims 2 * (65534 + 2) = 131072 bytes, so
  // the end stays at its start, 1536.
  Bytes runaway = Element(3, 1, 2);
  Put16(runaway, 2, 0xFFFE);  // claims far more words than the file holds
  struct {
    const char *what;
    Bytes bytes;
    int32_t end;
  } const cases[] = {
      {"end word after a line", Join({HeaderElement(Plain2d()), Element(3, 1, 20), EndWord()}),
       1536 + 44},
      {"deleted elements are stepped over",
       PadToBlock(Join({HeaderElement(Plain2d()), deleted, Element(3, 1, 20), EndWord()})),
       1536 + 16 + 44},
      {"no end word: the file's end", Join({HeaderElement(Plain2d()), Element(3, 1, 20)}),
       1536 + 44},
      {"an element cut short by the file's end",
       Join({HeaderElement(Plain2d()), Element(3, 1, 20), Bytes(30, 0x11)}), 1536 + 44},
      {"a length beyond the file", Join({HeaderElement(Plain2d()), runaway}), 1536},
      {"an odd byte at the end", Join({HeaderElement(Plain2d()), Bytes{0x01}}), 1536},
  };
  // In the cut-short case the filler bytes read as a count of 0x1111, or 4369 words, of which just
  // 30 bytes exist. The end stays before them, at 1580.
  for (const auto &c : cases) {
    const std::string path = Make("eod.dgn", c.bytes);
    const int16_t h = dgnOpenR(path.c_str(), 0);
    ASSERT_EQ(h, 1) << c.what;
    EXPECT_EQ(draxel::g_slots[0].endOfDesign, c.end) << c.what;
    EXPECT_EQ(draxel::g_slots[0].filePosition, 0) << c.what;
    dgnClose(h);
  }
}

TEST_F(OpenTest, InitFreesSlotsWithoutClosingAndMasksOnlyInvalid) {
  const std::string good = Make("good.dgn", Design(Plain2d()));
  ASSERT_EQ(dgnOpen(good.c_str(), 0), 1);
  // The descriptor must be saved first, since dgnInit gives up the slot without closing the file.
  const int fd = draxel::g_slots[0].fd;
  feenableexcept(FE_DIVBYZERO | FE_INVALID);
  EXPECT_EQ(dgnInit(), 0);
  // Reads the enabled traps and then switches them all off before any check, so that later
  // floating-point work in the test cannot raise a signal.
  const int enabled = fegetexcept();
  fedisableexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(enabled & FE_INVALID, 0);
  EXPECT_NE(enabled & FE_DIVBYZERO, 0);
  EXPECT_EQ(dgnClose(1), -2);
  EXPECT_NE(fcntl(fd, F_GETFD), -1);  // still open: the caller closes what it opened
  ::close(fd);
  EXPECT_EQ(draxel::g_slots[0].buffer.block, 0);
  EXPECT_EQ(dgnTerm(), 0);
  EXPECT_EQ(dgnOpen(good.c_str(), 0), 1);
}

class WriteHeaderTest : public DgnTest {};

// The write takes fh.origin as the low corner of the plane, not as the origin offset that the read
// returned in that field. Passing planeLow, -2147478.648 on x, gives the origin 5 again after half
// the plane is added.
TEST_F(WriteHeaderTest, PlaneLowLeavesThePlaneInPlace) {
  const std::string path = Make("plain.dgn", PadToBlock(Design(Plain2d())));
  const int16_t h = dgnOpen(path.c_str(), 0);
  ASSERT_EQ(h, 1);
  // A position other than 0 is set by hand, because otherwise a write that failed to restore it
  // could go unnoticed.
  draxel::g_slots[0].filePosition = 1536;
  DgnFileHeader fh;
  ASSERT_EQ(dgnGetFileHeader(h, &fh), 0);
  const DgnFileHeader before = fh;
  std::memcpy(fh.origin, fh.planeLow, sizeof fh.origin);
  ASSERT_EQ(dgnWriteFileHeader(h, &fh), 0);
  EXPECT_EQ(draxel::g_slots[0].filePosition, 1536);  // back where it was
  DgnFileHeader after;
  ASSERT_EQ(dgnGetFileHeader(h, &after), 0);
  for (int axis = 0; axis < 3; ++axis) {
    // Subtracting and adding half the plane may round in the last digits, so the origin is
    // compared with a tolerance, while the low corner is the value passed in.
    EXPECT_NEAR(after.origin[axis], before.origin[axis], 1e-9);
    EXPECT_EQ(after.planeLow[axis], fh.origin[axis]);
  }
  ASSERT_EQ(dgnClose(h), 0);
  const Bytes file = ReadFile(path);
  ASSERT_EQ(file.size(), 2048u);
  // The global origin is stored as three VAX doubles at bytes 1240, 1248 and 1256, in UORs and
  // with the sign reversed: 5 * 1000 becomes -5000.
  EXPECT_NEAR(draxel::Vax(&file[1240]), -5000.0, 1e-6);
  EXPECT_NEAR(draxel::Vax(&file[1248]), 2000.0, 1e-6);
  EXPECT_NEAR(draxel::Vax(&file[1256]), 0.0, 1e-6);
  // Nothing else of the file changed.
  Bytes original = PadToBlock(Design(Plain2d()));
  for (size_t i = 0; i < file.size(); ++i) {
    if (i < 1240 || i >= 1264) {
      ASSERT_EQ(file[i], original[i]) << i;
    }
  }
  // Opening again checks the header as decoded from disk, not the copy held in the slot.
  ASSERT_EQ(dgnOpenR(path.c_str(), 0), 1);
  ASSERT_EQ(dgnGetFileHeader(1, &after), 0);
  EXPECT_NEAR(after.origin[0], 5.0, 1e-9);
  EXPECT_NEAR(after.origin[1], -2.0, 1e-9);
}

// Writing back a header exactly as it was read is not neutral. The origin 0 is taken as the low
// corner, so the origin becomes 2147483.648 and the stored global origin -2147483.648 * 1000 =
// -2^31.
TEST_F(WriteHeaderTest, OriginMovesThePlaneByHalfItsSize) {
  const std::string path = Make("zero.dgn", Design(Header{}));  // origin 0, 1000 UORs
  ASSERT_EQ(dgnOpen(path.c_str(), 0), 1);
  DgnFileHeader fh;
  ASSERT_EQ(dgnGetFileHeader(1, &fh), 0);
  ASSERT_EQ(dgnWriteFileHeader(1, &fh), 0);
  DgnFileHeader after;
  ASSERT_EQ(dgnGetFileHeader(1, &after), 0);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(after.origin[axis], kHalfPlane);
    EXPECT_EQ(after.planeLow[axis], 0.0);
  }
  ASSERT_EQ(dgnClose(1), 0);
  // Global origin -2^31 on every axis: VAX D_floating 0xD000, 0, 0, 0.
  const Bytes file = ReadFile(path);
  ASSERT_EQ(file.size(), 1538u);  // the header write filled its blocks, nothing more
  for (int axis = 0; axis < 3; ++axis) {
    const size_t at = 1240 + 8 * static_cast<size_t>(axis);
    EXPECT_EQ(file[at], 0x00);
    EXPECT_EQ(file[at + 1], 0xD0);
    for (size_t i = 2; i < 8; ++i)
      EXPECT_EQ(file[at + i], 0) << at + i;
  }
  EXPECT_EQ(file[1536], 0xFF);
  ASSERT_EQ(dgnOpenR(path.c_str(), 0), 1);
  ASSERT_EQ(dgnGetFileHeader(1, &after), 0);
  EXPECT_EQ(after.origin[1], kHalfPlane);
}

// A file without a header element can be opened and described, but there is nowhere to store an
// origin, so the write gives -3.
TEST_F(WriteHeaderTest, RefusedWithoutAHeaderElement) {
  const std::string path = Make("nohead.dgn", Join({Element(5, 8, 100), EndWord()}));
  const Bytes original = ReadFile(path);
  ASSERT_EQ(dgnOpen(path.c_str(), 0), 1);
  DgnFileHeader fh;
  ASSERT_EQ(dgnGetFileHeader(1, &fh), 0);
  EXPECT_EQ(dgnWriteFileHeader(1, &fh), -3);
  EXPECT_EQ(draxel::g_slots[0].filePosition, 204);  // after that element
  EXPECT_EQ(dgnGetFileHeader(1, &fh), 0);         // still open
  EXPECT_EQ(dgnClose(1), 0);
  // The file is 206 bytes long. Had the refused write marked the slot as modified, the close would
  // have padded it to 512.
  EXPECT_EQ(ReadFile(path), original);
}

// A failed write must change neither the file nor the header kept in the slot, so a later read
// still returns the old origin.
TEST_F(WriteHeaderTest, ReadOnlyFileIsNotWritten) {
  const std::string path = Make("plain.dgn", Design(Plain2d()));
  const Bytes original = ReadFile(path);
  ASSERT_EQ(dgnOpenR(path.c_str(), 0), 1);
  DgnFileHeader fh;
  ASSERT_EQ(dgnGetFileHeader(1, &fh), 0);
  EXPECT_EQ(dgnWriteFileHeader(1, &fh), -1);
  EXPECT_EQ(dgnWriteFileHeader(1, nullptr), -1);
  DgnFileHeader after;
  ASSERT_EQ(dgnGetFileHeader(1, &after), 0);
  EXPECT_EQ(after.origin[0], fh.origin[0]);
  EXPECT_EQ(dgnClose(1), 0);
  EXPECT_EQ(ReadFile(path), original);
}

class CloseTest : public DgnTest {};

TEST_F(CloseTest, PadsTheLastBlockOnlyAfterAChange) {
  const Bytes unpadded = Design(Plain2d());  // 1538 bytes, as some writers leave it
  const std::string path = Make("plain.dgn", unpadded);
  ASSERT_EQ(dgnOpen(path.c_str(), 0), 1);
  EXPECT_EQ(dgnClose(1), 0);
  EXPECT_EQ(ReadFile(path), unpadded);

  ASSERT_EQ(dgnOpen(path.c_str(), 0), 1);
  // Sets the flag directly, so the close pads from 1538 to 2048 bytes although no element was
  // touched.
  draxel::g_slots[0].write.modified = true;
  EXPECT_EQ(dgnClose(1), 0);
  EXPECT_EQ(ReadFile(path), PadToBlock(unpadded));
}

TEST_F(CloseTest, NoPaddingWhenTheEndWordFillsTheBlock) {
  // Header, then an element of 510 - 4 bytes: the end-of-design word takes bytes 510 and 511.
  const Bytes full = Design(Plain2d(), {Element(3, 1, 253)});
  ASSERT_EQ(full.size(), 2048u);
  const std::string path = Make("full.dgn", full);
  // Read only, so any byte written would fail the close.
  ASSERT_EQ(dgnOpenR(path.c_str(), 0), 1);
  // The element takes 2 * (253 + 2) = 510 bytes, so the end word starts at 1536 + 510 = 2046 and
  // ends exactly on the block boundary at 2048.
  EXPECT_EQ(draxel::g_slots[0].endOfDesign, 2046);
  draxel::g_slots[0].write.modified = true;
  EXPECT_EQ(dgnClose(1), 0);
  EXPECT_EQ(ReadFile(path), full);
}

// The read-only descriptor makes the padding write fail. The close reports -1 but still gives up
// the slot, so a caller must not retry: the second close gives -2.
TEST_F(CloseTest, FailedPaddingIsReported) {
  const Bytes unpadded = Design(Plain2d());
  const std::string path = Make("plain.dgn", unpadded);
  ASSERT_EQ(dgnOpenR(path.c_str(), 0), 1);
  draxel::g_slots[0].write.modified = true;
  EXPECT_EQ(dgnClose(1), -1);
  EXPECT_FALSE(draxel::g_slots[0].open);  // freed all the same
  EXPECT_EQ(dgnClose(1), -2);
  EXPECT_EQ(ReadFile(path), unpadded);
}

class CreateTest : public DgnTest {};

TEST_F(CreateTest, CopiesEveryByteOfTheSeed) {
  // Not block-padded: the copy keeps the final short block.
  const Bytes seedBytes = Design(Plain2d(), {Element(3, 1, 20)});
  // The seed is 1536 + 44 + 2 = 1582 bytes, which leaves 46 in the final block.
  ASSERT_NE(seedBytes.size() % 512, 0u);
  const std::string seed = Make("seed.dgn", seedBytes);
  const std::string made = Path("made.dgn");
  const int16_t h = dgnOpenCreate(made.c_str(), seed.c_str());
  ASSERT_EQ(h, 1);
  EXPECT_EQ(ReadFile(made), seedBytes);
  DgnFileHeader fh;
  ASSERT_EQ(dgnGetFileHeader(h, &fh), 0);
  EXPECT_EQ(fh.view, 0);
  EXPECT_STREQ(fh.fileName, made.c_str());
  EXPECT_EQ(fh.origin[0], 5.0);
  EXPECT_FALSE(draxel::g_slots[0].readOnly);
  EXPECT_EQ(dgnClose(h), 0);
  EXPECT_EQ(ReadFile(made), seedBytes);
  EXPECT_EQ(ReadFile(seed), seedBytes);
  // Only the seed and the copy are left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                          std::filesystem::directory_iterator()),
            2);
}

TEST_F(CreateTest, ReplacesAnExistingFile) {
  const Bytes seedBytes = PadToBlock(Design(Plain2d()));
  const std::string seed = Make("seed.dgn", seedBytes);
  // The old file is longer than the 2048-byte seed, so any of its bytes surviving past the copy
  // would show up.
  const std::string made = Make("made.dgn", Bytes(5000, 0x42));
  ASSERT_EQ(dgnOpenCreate(made.c_str(), seed.c_str()), 1);
  EXPECT_EQ(ReadFile(made), seedBytes);
}

// The target may be replaced just when the whole seed has been read. One remaining folder entry
// shows that a failed copy leaves no partial file either.
TEST_F(CreateTest, FailedCopyLeavesTheOldFileWhole) {
  const Bytes old = Design(Plain2d());
  const std::string made = Make("made.dgn", old);
  EXPECT_EQ(dgnOpenCreate(made.c_str(), Path("missing-seed.dgn").c_str()), -1);
  EXPECT_EQ(dgnOpenCreate(made.c_str(), dir_.c_str()), -1);  // a folder as the seed
  EXPECT_EQ(ReadFile(made), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                          std::filesystem::directory_iterator()),
            1);
  for (const draxel::Slot &slot : draxel::g_slots)
    EXPECT_FALSE(slot.open);
  const std::string seed = Make("seed.dgn", old);
  EXPECT_EQ(dgnOpenCreate(Path("no-such-folder/made.dgn").c_str(), seed.c_str()), -1);
  EXPECT_EQ(dgnOpenCreate(nullptr, seed.c_str()), -1);
  EXPECT_EQ(dgnOpenCreate(made.c_str(), nullptr), -1);
}

// Copying and opening are separate steps: the seed is copied in full, then refused with -5 because
// a line comes first. A caller that gets this code still has the new file on disk.
TEST_F(CreateTest, CopyStaysWhenItCannotBeOpened) {
  const Bytes notDesign = Join({Element(3, 1, 20), EndWord()});
  const std::string seed = Make("seed.dgn", notDesign);
  const std::string made = Path("made.dgn");
  EXPECT_EQ(dgnOpenCreate(made.c_str(), seed.c_str()), -5);
  EXPECT_EQ(ReadFile(made), notDesign);
  EXPECT_FALSE(draxel::g_slots[0].open);
}
