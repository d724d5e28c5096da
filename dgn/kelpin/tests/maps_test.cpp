// The translation maps: reading the configuration file, the exports that get and set the
// tables, the write-back and the lookups of both directions.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <utility>
#include <vector>

#include "kelpin_fixture.h"
#include "maps.h"

namespace {

using kelpin::testing::ProjectTest;
using kelpin::testing::ReadFile;

// The tests drive the library's translation maps from outside: they write a configuration text
// into the temporary folder, have an Init call read it, and check the result through the Get
// exports or the dgnx_ lookups. Several then change tables with Set, write the file back and
// compare its text. They share one piece of hidden state, the library's current map object, which
// serves either the out or the in direction and is replaced by the next Init. Layers and linetypes
// must therefore exist before Init, because names are resolved while the file is read. The fixture
// ends the object after each test.
class Maps : public ProjectTest {
protected:
  // Uses one file name throughout, so a later call replaces the text of an earlier one. The
  // returned path is complete and needs no search path.
  std::string Cfg(const std::string &text) { return dir_.Write("maps.cfg", text); }

  // The marker -7 is no value the tests store, so an entry the export failed to write would show
  // up. EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value.
  std::array<int32_t, KELPIN_OUT_COLOURS> OutColours() {
    std::array<int32_t, KELPIN_OUT_COLOURS> map;
    map.fill(-7);
    EXPECT_EQ(DN_DGNOutGetColorMap(map.data()), 0);
    return map;
  }
  // Slot i receives the entry of layer first + i, and a slot still at -7 was not written. The
  // buffer has eight slots, so a range that lies within the project's layers must not span more
  // than that.
  std::vector<int32_t> OutLayers(int32_t first = 0, int32_t end = 8) {
    std::vector<int32_t> map(8, -7);
    EXPECT_EQ(DN_DGNOutGetLayerMap(first, end, map.data()), 0);
    return map;
  }
};

struct ColourCase {
  const char *what;
  std::string text;
  std::vector<std::pair<int, int>> entries; // the entries set; every other one is the rest
  // A recognised header turns the whole table to -1 before its entries are read, even if the
  // section is empty; without one the identity stays.
  bool restIdentity;                        // the rest identity (the default), else -1
};

// The table ends at index 254, so 254=1 is taken while 255, -1 and the overlong number are passed
// over. Blanks around the equals sign still give an entry for 12, but with the value 0.
TEST_F(Maps, ColourSectionsAndTheirHeaders) {
  const std::vector<ColourCase> cases = {
      {"no section", "[Other]\n1=5\n", {}, true},
      {"an empty section", "[DN to DGN Color Map]\n[Other]\n1=5\n", {}, false},
      {"12=7", "[DN to DGN Color Map]\n12=7\n", {{12, 7}}, false},
      {"blanks around =", "[DN to DGN Color Map]\n12 = 7\n", {{12, 0}}, false},
      {"a lower-case header with text after it",
       "[dn to dgn color map] ours\n12=7\n",
       {{12, 7}},
       false},
      {"a header behind a blank", " [DN to DGN Color Map]\n12=7\n", {}, true},
      {"the header as the last line without a line end", "[DN to DGN Color Map]", {}, true},
      {"comments, empty lines and CR LF",
       "[DN to DGN Color Map]\r\n; 1=1\r\n\r\n\n3=4\r\n",
       {{3, 4}},
       false},
      {"indexes outside the table",
       "[DN to DGN Color Map]\n255=9\n-1=9\n99999999999=9\n254=1\n",
       {{254, 1}},
       false},
      {"the next header ends the section",
       "[DN to DGN Color Map]\n1=2\n[X]\n3=4\n",
       {{1, 2}},
       false},
      {"a header inside a long line is no header",
       std::string(130, 'x').append("[DN to DGN Color Map]\n5=6\n"),
       {},
       true},
  };
  // Init builds a new object for every case, so nothing set by one case reaches the next.
  for (const ColourCase &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(DN_DGNOutInitCfg(Cfg(c.text).c_str()), 0);
    const auto map = OutColours();
    for (int i = 0; i < KELPIN_OUT_COLOURS; ++i) {
      int expected = c.restIdentity ? i : -1;
      for (const auto &[index, value] : c.entries)
        if (index == i)
          expected = value;
      // ASSERT ends the test at the first wrong entry, which avoids a failure message for the rest
      // of the table.
      ASSERT_EQ(map[static_cast<size_t>(i)], expected) << "entry " << i;
    }
  }
}

// A layer entry packs level * 1024 + style * 64 + weight, in the order the line gives them: 5,2,3
// becomes 5120 + 128 + 3 = 5251. The value -1 stands for an unset layer.
TEST_F(Maps, LayerEntriesPackAndUnpack) {
  struct Case {
    const char *line;
    int32_t roads; // the packed entry of ROADS after reading
  };
  const Case cases[] = {
      {"Roads=5,2,3", 5 * 1024 + 2 * 64 + 3},   // 5251
      {"ROADS=5, 2, 3", 5251},                  // blanks after the commas
      {"Roads =5,2,3", -1},                     // the key "Roads " names no layer
      {"Roads=5", 5 * 1024 + 0 * 64 + 1},       // the values not given: style 0, weight 1
      {"Roads=5,17,3", 5 * 1024 + 17 * 64 + 3}, // packing does not mask
      {"ABCDEFGHIJKLMNOPQ=1,1,1", -1},          // a key over 16 characters
      {"=1,1,1", -1},
  };
  // The project holds layer 0 and ROADS, so asking for eight layers fills two slots. A key that
  // names no layer leaves both at -1.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(DN_DGNOutInitCfg(Cfg(std::string("[DN to DGN Layer Map]\n") + c.line + "\n").c_str()),
              0);
    const auto map = OutLayers(0, 8);
    EXPECT_EQ(map[0], -1); // layer 0 never mapped
    EXPECT_EQ(map[static_cast<size_t>(roads_)], c.roads);
    EXPECT_EQ(map[2], -7); // the range stops at the project's two layers
  }

  // Set: (2, 1, 4) for ROADS, -1 leaves layer 0 alone; 5251 set back gives (5, 2, 3).
  const int32_t values[] = {-1, 2 * 1024 + 1 * 64 + 4};
  // The range is half open, so 0 to 2 covers layers 0 and 1. The second value is 2048 + 64 + 4 =
  // 2116.
  ASSERT_EQ(DN_DGNOutSetLayerMap(0, 2, values), 0);
  EXPECT_EQ(OutLayers(0, 2)[0], -1);
  EXPECT_EQ(OutLayers(0, 2)[1], 2116);
  const int32_t packed = 5251;
  // The array counts from the first index of the range, not from layer 0, so a pointer to a single
  // value is enough for ROADS alone.
  ASSERT_EQ(DN_DGNOutSetLayerMap(roads_, roads_ + 1, &packed), 0);
  // Unpacking 5251 gives level 5 with 131 left over, which is style 2 and weight 3.
  EXPECT_EQ(kelpin::dgnx_OutLevel(roads_), 5);
  EXPECT_EQ(kelpin::dgnx_OutWeight(roads_), 3);
  EXPECT_EQ(OutLayers(roads_, roads_ + 1)[0], 5251);
  // A style above 7 read from the file spills into the level; unpacking masks.
  const int32_t spilled = 5 * 1024 + 17 * 64 + 3;
  ASSERT_EQ(DN_DGNOutSetLayerMap(roads_, roads_ + 1, &spilled), 0);
  // 17 * 64 is 1088, or 1024 + 64, so one level carries over: 6211 unpacks as level 6, style 1,
  // weight 3. Packing these again gives the same 6211, which the shifted range below expects.
  EXPECT_EQ(kelpin::dgnx_OutLevel(roads_), 6);

  // Ranges: an end not beyond the first copies nothing; a negative first skips the
  // indexes before 0 and keeps array[i] for entry first + i.
  auto none = OutLayers(1, 1);
  EXPECT_EQ(none[0], -7);
  // Slots 0 and 1 would belong to layers -2 and -1 and keep the marker; slots 2 and 3 hold layers
  // 0 and 1.
  auto shifted = OutLayers(-2, 2);
  EXPECT_EQ(shifted[0], -7);
  EXPECT_EQ(shifted[1], -7);
  EXPECT_EQ(shifted[2], -1);
  EXPECT_EQ(shifted[3], 6 * 1024 + 1 * 64 + 3);

  // A layer added after the object was made reads as unset and takes no Set.
  const int32_t later = AddLayer("LATER");
  const int32_t mapped = 1025;
  ASSERT_EQ(DN_DGNOutSetLayerMap(later, later + 1, &mapped), 0);
  EXPECT_EQ(OutLayers(0, 8)[static_cast<size_t>(later)], -1);
  EXPECT_EQ(kelpin::dgnx_OutLevel(later), 1);
  // The value offered, 1025, unpacks as level 1 and weight 1. Level 1 is also the default, so it
  // is the weight of 0 that proves the Set was ignored.
  EXPECT_EQ(kelpin::dgnx_OutWeight(later), 0);
}

TEST_F(Maps, LinetypeAndFontEntries) {
  // The linetype has to be loaded before Init, or DASHED=4 would name nothing. It follows SOLID,
  // which is linetype 0, and the expected array below relies on that order.
  const int32_t dashed = AddLinetype("DASHED");
  ASSERT_EQ(dashed, 1);
  // A line without "=" is no entry (found by kelpin_map_fuzzer: it crashed the reading).
  ASSERT_EQ(
      DN_DGNOutInitCfg(Cfg("[DN to DGN Linetype Map]\nDASHED=4\nSOLID\nBYLAYER=3\nNOSUCH=2\n"
                           "[DN to DGN Font Map]\nsymbol=9\nnosuch=3\nsymbol\nsymbolsymbol=5\n")
                           .c_str()),
      0);
  std::array<int32_t, 4> linetypes;
  linetypes.fill(-7);
  ASSERT_EQ(DN_DGNOutGetLinetypeMap(0, 4, linetypes.data()), 0);
  // SOLID has no equals sign and stays unset, and neither BYLAYER nor NOSUCH adds an entry. The
  // last two slots lie beyond the project's two linetypes and keep the marker.
  EXPECT_EQ(linetypes, (std::array<int32_t, 4>{-1, 4, -7, -7}));
  std::array<int32_t, KELPIN_OUT_FONTS> fonts;
  ASSERT_EQ(DN_DGNOutGetFontMap(fonts.data()), 0);
  EXPECT_EQ(fonts[0], -1);
  EXPECT_EQ(fonts[1], 9); // symbol is font 1
  // The count shows that one font was set, so neither the unknown name nor symbolsymbol, which
  // merely begins with a font name, changed an entry.
  EXPECT_EQ(std::count(fonts.begin(), fonts.end(), -1), KELPIN_OUT_FONTS - 1);

  const int32_t solid = 6;
  ASSERT_EQ(DN_DGNOutSetLinetypeMap(0, 1, &solid), 0);
  EXPECT_EQ(kelpin::dgnx_OutStyle(0), 6);
  fonts[0] = 2;
  // The font Set takes a whole table without a range, so the array read above is changed in one
  // place and passed back.
  ASSERT_EQ(DN_DGNOutSetFontMap(fonts.data()), 0);
  EXPECT_EQ(kelpin::dgnx_OutFont(0), 2);
}

// A file that does not exist is no error: Init returns 0 and leaves the default tables, so a first
// run can start without a configuration.
TEST_F(Maps, DefaultsOfAMissingFile) {
  const std::string missing = dir_ / "absent.cfg";
  ASSERT_EQ(DN_DGNOutInitCfg(missing.c_str()), 0);
  auto colours = OutColours();
  for (int i = 0; i < KELPIN_OUT_COLOURS; ++i)
    ASSERT_EQ(colours[static_cast<size_t>(i)], i);
  // The default 1025 is level 1, style 0, weight 1.
  EXPECT_EQ(OutLayers(0, 8), (std::vector<int32_t>{1025, 1025, -7, -7, -7, -7, -7, -7}));
  int32_t linetype = -7;
  // One variable is enough for this range because the project has SOLID alone and the range is cut
  // there. With more linetypes in the project it would have to be an array.
  ASSERT_EQ(DN_DGNOutGetLinetypeMap(0, 5, &linetype), 0);
  EXPECT_EQ(linetype, 0);
  std::array<int32_t, KELPIN_OUT_FONTS> fonts;
  ASSERT_EQ(DN_DGNOutGetFontMap(fonts.data()), 0);
  EXPECT_EQ(fonts[0], 0); // the two loaded fonts
  EXPECT_EQ(fonts[1], 1);
  EXPECT_EQ(fonts[2], -1);

  // The default of the in layer table is the layer current at Init, so this must come first. ROADS
  // is chosen because layer 0 could not be told from a table of zeros.
  ASSERT_EQ(DN_SetCurrentLayer("ROADS"), 0);
  ASSERT_EQ(DN_DGNInInitCfg(missing.c_str()), 0);
  std::array<int32_t, KELPIN_IN_COLOURS> in;
  ASSERT_EQ(DN_DGNInGetColorMap(in.data()), 0);
  for (int i = 0; i < KELPIN_IN_COLOURS; ++i)
    ASSERT_EQ(in[static_cast<size_t>(i)], i);
  std::array<int32_t, KELPIN_IN_LAYERS> layers;
  ASSERT_EQ(DN_DGNInGetLayerMap(layers.data()), 0);
  EXPECT_EQ(std::count(layers.begin(), layers.end(), roads_), KELPIN_IN_LAYERS);
  std::array<int32_t, KELPIN_IN_LINETYPES> styles;
  ASSERT_EQ(DN_DGNInGetLinetypeMap(styles.data()), 0);
  EXPECT_EQ(std::count(styles.begin(), styles.end(), 0), KELPIN_IN_LINETYPES);
  // The colour array is reused and must be at least as long as the font table. Identity values
  // left behind the font entries are not 0, so they do not disturb the count.
  ASSERT_EQ(DN_DGNInGetFontMap(in.data()), 0);
  EXPECT_EQ(std::count(in.begin(), in.end(), 0), KELPIN_IN_FONTS);
}

// In this direction the key is a number and the value a name. Linetype and font names are trimmed
// of blanks, layer names are not, and a name that is not found stores 0 rather than -1.
TEST_F(Maps, InDirectionNames) {
  const int32_t dashed = AddLinetype("DASHED");
  ASSERT_EQ(
      DN_DGNInInitCfg(Cfg("[DGN to DN Layer Map]\n3=ROADS\n4=NOSUCH\n5= ROADS\n70=ROADS\n"
                          "[DGN to DN Linetype Map]\n1=  DASHED \n2=BYLAYER\n3=NOSUCH\n9=DASHED\n"
                          "[DGN to DN Font Map]\n7= symbol \n8=nosuch\n")
                          .c_str()),
      0);
  std::array<int32_t, KELPIN_IN_LAYERS> layers;
  ASSERT_EQ(DN_DGNInGetLayerMap(layers.data()), 0);
  EXPECT_EQ(layers[3], roads_);
  EXPECT_EQ(layers[4], 0); // an unknown layer
  EXPECT_EQ(layers[5], 0); // layer names are not trimmed
  // Keys 3, 4 and 5 each stored something. Key 70 lies outside and is dropped, not wrapped to 6,
  // although the lookup by level does wrap.
  EXPECT_EQ(std::count(layers.begin(), layers.end(), -1), KELPIN_IN_LAYERS - 3);
  std::array<int32_t, KELPIN_IN_LINETYPES> styles;
  ASSERT_EQ(DN_DGNInGetLinetypeMap(styles.data()), 0);
  // BYLAYER is stored as 255, which is no linetype index, and NOSUCH as 0. Key 9 lies beyond the
  // eight entries.
  EXPECT_EQ(styles, (std::array<int32_t, 8>{-1, dashed, 255, 0, -1, -1, -1, -1}));
  std::array<int32_t, KELPIN_IN_FONTS> fonts;
  ASSERT_EQ(DN_DGNInGetFontMap(fonts.data()), 0);
  EXPECT_EQ(fonts[7], 1);
  EXPECT_EQ(fonts[8], 0);

  // Sets of the in direction; the out functions touch nothing of an in object.
  layers[10] = roads_;
  ASSERT_EQ(DN_DGNInSetLayerMap(layers.data()), 0);
  EXPECT_EQ(kelpin::dgnx_InLayer(10), roads_);
  std::array<int32_t, KELPIN_OUT_COLOURS> untouched;
  untouched.fill(-7);
  // Get and Set of the other direction return 0 although they do nothing, so a caller cannot learn
  // from the result that the wrong kind of object is current.
  EXPECT_EQ(DN_DGNOutGetColorMap(untouched.data()), 0);
  EXPECT_EQ(DN_DGNOutSetColorMap(untouched.data()), 0);
  const int32_t packed = 1025;
  EXPECT_EQ(DN_DGNOutSetLayerMap(0, 2, &packed), 0);
  EXPECT_EQ(DN_DGNOutGetLinetypeMap(0, 1, untouched.data()), 0);
  EXPECT_EQ(std::count(untouched.begin(), untouched.end(), -7), KELPIN_OUT_COLOURS);
  // Writing, unlike Get and Set, does report the wrong direction, and it creates no file.
  EXPECT_EQ(DN_DGNOutWriteCfgFile((dir_ / "out.cfg").c_str()), -1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out.cfg"));

  EXPECT_EQ(DN_DGNEndCfg(), 0);
  // Ending twice is allowed, which the fixture needs because its TearDown ends the object again.
  EXPECT_EQ(DN_DGNEndCfg(), 0);
  EXPECT_EQ(DN_DGNInGetLayerMap(layers.data()), 0); // no object: nothing happens
  EXPECT_EQ(DN_DGNInWriteCfgFile((dir_ / "in.cfg").c_str()), -1);
}

// The write puts the current entries right behind their header, in index order, and keeps
// comments, foreign sections and entries whose names the project does not know. Other old entries
// of the section go, even for colours now unset such as 1=1. A section the file lacks is appended
// at the end.
TEST_F(Maps, OutWriteKeepsTheRestOfTheFile) {
  const std::string path = Cfg("; DGN maps\n"
                               "[Other]\n"
                               "a=b\n"
                               "[DN to DGN Color Map]\n"
                               "1=1\n"
                               "; keep me\n"
                               "2=2\n"
                               "\n"
                               "[DN to DGN Layer Map]\n"
                               "NOSUCH=3, 0, 1\n"
                               "Roads=1, 0, 1\n"
                               "[DN to DGN Linetype Map]\n"
                               "NOSUCH=3\n"
                               "SOLID=1\n"
                               "BYLAYER=2\n"
                               "[Tail]\n"
                               "x=" +
                               std::string(140, 'y') + "\n");
  // A mode set on purpose lets the check after the write show that the file's permissions are
  // carried over.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(DN_DGNOutInitCfg(path.c_str()), 0);
  std::array<int32_t, KELPIN_OUT_COLOURS> colours;
  colours.fill(-1);
  colours[12] = 7;
  // A 0 is a real value and is written as 13=0, while entries at -1 produce no line.
  colours[13] = 0;
  ASSERT_EQ(DN_DGNOutSetColorMap(colours.data()), 0);
  const int32_t packed = 5251;
  ASSERT_EQ(DN_DGNOutSetLayerMap(roads_, roads_ + 1, &packed), 0);

  ASSERT_EQ(DN_DGNOutWriteCfgFile(path.c_str()), 0);
  // The layer line comes back in the project's spelling, ROADS, with a blank after each comma. The
  // font section appears because a file without one leaves the default identity of the two loaded
  // fonts.
  EXPECT_EQ(ReadFile(path), "; DGN maps\n"
                            "[Other]\n"
                            "a=b\n"
                            "[DN to DGN Color Map]\n"
                            "12=7\n"
                            "13=0\n"
                            "; keep me\n"
                            "\n"
                            "[DN to DGN Layer Map]\n"
                            "ROADS=5, 2, 3\n"
                            "NOSUCH=3, 0, 1\n"
                            "[DN to DGN Linetype Map]\n"
                            "SOLID=1\n"
                            "NOSUCH=3\n"
                            "[Tail]\n"
                            "x=" +
                                std::string(140, 'y') +
                                "\n"
                                "[DN to DGN Font Map]\n"
                                "vaderod=0\n"
                                "symbol=1\n");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Only the map file is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                          std::filesystem::directory_iterator()),
            1);

  // Read back, the file gives the same tables.
  ASSERT_EQ(DN_DGNOutInitCfg(path.c_str()), 0);
  EXPECT_EQ(OutColours(), colours);
  EXPECT_EQ(OutLayers(0, 2), (std::vector<int32_t>{-1, 5251, -7, -7, -7, -7, -7, -7}));

  // A null path, an empty path and a folder that does not exist all give -1.
  EXPECT_EQ(DN_DGNOutWriteCfgFile(nullptr), -1);
  EXPECT_EQ(DN_DGNOutWriteCfgFile(""), -1);
  EXPECT_EQ(DN_DGNOutWriteCfgFile((dir_ / "no/such/folder.cfg").c_str()), -1);
}

// A NUL byte inside a line (a damaged file) ends neither the line nor the reading: the
// line after it is a line of its own, the write drops its old entry as it drops the others
// and copies the lines it keeps byte for byte, so a second write gives the same file (found
// by kelpin_map_fuzzer).
TEST_F(Maps, ANulByteInALineKeepsTheLinesApart) {
  // The length is given because a string built from a plain literal would end at the first NUL.
  // The text has 58 bytes and must be recounted when it changes.
  const std::string path = Cfg(std::string("[DN to DGN Color Map]\n\0\0junk\n255=9\n2=3\n"
                                           "; a\0b\n[Other]\na=\0b\n",
                                           58));
  ASSERT_EQ(DN_DGNOutInitCfg(path.c_str()), 0);
  EXPECT_EQ(kelpin::dgnx_OutColour(2), 3);
  ASSERT_EQ(DN_DGNOutWriteCfgFile(path.c_str()), 0);
  const std::string once = ReadFile(path);
  EXPECT_EQ(once.substr(0, once.find("[DN to DGN Layer Map]")),
            std::string("[DN to DGN Color Map]\n2=3\n\0\0junk\n; a\0b\n[Other]\na=\0b\n", 52));
  ASSERT_EQ(DN_DGNOutInitCfg(path.c_str()), 0);
  ASSERT_EQ(DN_DGNOutWriteCfgFile(path.c_str()), 0);
  EXPECT_EQ(ReadFile(path), once);
}

// A header counts only at the start of a line: not in the second piece of a line longer
// than a piece, nor after a line that starts with "[" and runs on; such lines are kept
// byte for byte in front of the section written.
TEST_F(Maps, AHeaderCountsOnlyAtTheStartOfALine) {
  // The 126 characters fill one piece of the reader, so the header text starts the next piece
  // exactly, where a check by piece alone would accept it. The last line starts with a bracket and
  // is also longer than a piece.
  const std::string front =
      std::string(126, 'x') + "[DN to DGN Color Map]\n5=6\n[" + std::string(140, 'y') + "\n";
  const std::string path = Cfg(front + "[DN to DGN Color Map]\n2=3\n");
  ASSERT_EQ(DN_DGNOutInitCfg(path.c_str()), 0);
  EXPECT_EQ(kelpin::dgnx_OutColour(2), 3);
  // The real section does not set colour 5, so a 6 here could come from nowhere but the line
  // behind the false header.
  EXPECT_NE(kelpin::dgnx_OutColour(5), 6);
  ASSERT_EQ(DN_DGNOutWriteCfgFile(path.c_str()), 0);
  const std::string once = ReadFile(path);
  // 22 is the length of the header with its line end. The new entries must follow the real header,
  // not the text that looks like one.
  EXPECT_EQ(once.substr(0, front.size() + 22), front + "[DN to DGN Color Map]\n");
  EXPECT_NE(once.find("\n2=3\n", front.size()), std::string::npos);
  ASSERT_EQ(DN_DGNOutInitCfg(path.c_str()), 0);
  EXPECT_EQ(kelpin::dgnx_OutColour(2), 3);
  ASSERT_EQ(DN_DGNOutWriteCfgFile(path.c_str()), 0);
  EXPECT_EQ(ReadFile(path), once);
}

// The rest of a line longer than a piece is neither an entry nor a section's end: the
// writer keeps or drops a line whole, so an entry read from the rest of a kept comment
// came back over the entries written (found by kelpin_map_fuzzer: a write and a read
// turned 4=2 into 4=1).
TEST_F(Maps, TheRestOfALongLineIsNoEntry) {
  // Both long lines reach 126 characters just before the text that looks like an entry: a
  // semicolon with 125 letters, and NOSUCH= with 119. What follows starts a new piece but not a
  // new line.
  const std::string path =
      Cfg("[DN to DGN Color Map]\n;" + std::string(125, 'c') +
          "4=1\n4=2\n[DN to DGN Layer Map]\nNOSUCH=" + std::string(119, 'n') + "ROADS=9, 0, 1\n");
  // The first pass reads the text as made here, the second what the write produced. Both are
  // needed, since the write puts 4=2 in front of the kept comment and a wrongly read 4=1 would
  // then come last and win.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(DN_DGNOutInitCfg(path.c_str()), 0);
    EXPECT_EQ(kelpin::dgnx_OutColour(4), 2);
    EXPECT_EQ(OutLayers(roads_, roads_ + 1)[0], -1);
    ASSERT_EQ(DN_DGNOutWriteCfgFile(path.c_str()), 0);
  }
  const std::string twice = ReadFile(path);
  ASSERT_EQ(DN_DGNOutInitCfg(path.c_str()), 0);
  ASSERT_EQ(DN_DGNOutWriteCfgFile(path.c_str()), 0);
  EXPECT_EQ(ReadFile(path), twice);
  // The comment is still there with its tail, so the entry was ignored and not lost.
  EXPECT_NE(twice.find(";" + std::string(125, 'c') + "4=1\n"), std::string::npos);
}

// Init takes the missing file as defaults; three tables are then set and the colours stay at
// identity, so the colour section lists every index.
TEST_F(Maps, InWriteOfAMissingFileWritesAllFourSections) {
  const std::string path = dir_ / "new.cfg";
  ASSERT_EQ(DN_DGNInInitCfg(path.c_str()), 0);
  std::array<int32_t, KELPIN_IN_LAYERS> layers;
  layers.fill(-1);
  layers[4] = 0; // as an unknown layer name stores it
  layers[5] = roads_;
  ASSERT_EQ(DN_DGNInSetLayerMap(layers.data()), 0);
  std::array<int32_t, KELPIN_IN_LINETYPES> styles = {255, -1, -1, -1, -1, -1, -1, -1};
  ASSERT_EQ(DN_DGNInSetLinetypeMap(styles.data()), 0);
  std::array<int32_t, KELPIN_IN_FONTS> fonts;
  fonts.fill(-1);
  fonts[3] = 1;
  ASSERT_EQ(DN_DGNInSetFontMap(fonts.data()), 0);
  ASSERT_EQ(DN_DGNInWriteCfgFile(path.c_str()), 0);

  std::string colours;
  for (int i = 0; i < KELPIN_IN_COLOURS; ++i)
    colours += std::to_string(i) + "=" + std::to_string(i) + "\n";
  // Indexes are written back as names: layer 0 is itself called 0, and 255 becomes BYLAYER.
  EXPECT_EQ(ReadFile(path), "[DGN to DN Color Map]\n" + colours +
                                "[DGN to DN Layer Map]\n4=0\n5=ROADS\n"
                                "[DGN to DN Linetype Map]\n0=BYLAYER\n"
                                "[DGN to DN Font Map]\n3=symbol\n");

  // Old entries of unset indexes stay; set ones are replaced.
  dir_.Write("new.cfg", "[DGN to DN Layer Map]\n5=OLD\n6=KEPT\n");
  // The object from above is still current, so the same tables go into the new text without
  // another Init. Here the layer section comes first because the file already has it, and the
  // colour section is appended.
  ASSERT_EQ(DN_DGNInWriteCfgFile(path.c_str()), 0);
  const std::string text = ReadFile(path);
  EXPECT_NE(text.find("[DGN to DN Layer Map]\n4=0\n5=ROADS\n6=KEPT\n[DGN to DN Color Map]\n"),
            std::string::npos)
      << text;
}

// The file is read where the engine's search finds it and written under the path given.
TEST_F(Maps, ReadAlongTheSearchPathWrittenWhereGiven) {
  kelpin::testing::TempDir other;
  int32_t lock = 0;
  // The new project becomes current and its folder is where the bare name maps.cfg is found. It
  // starts without ROADS, so the layer is made again before Init.
  ASSERT_EQ(DN_NewProject((dir_ / "job.pro").c_str(), &lock), 0);
  ASSERT_EQ(DN_NewLayer(1, 1, 0, 1, 0, 1, 0, "ROADS", &roads_), 0);
  dir_.Write("maps.cfg", "[DN to DGN Color Map]\n12=7\n");
  ASSERT_EQ(DN_DGNOutInitCfg("maps.cfg"), 0);
  EXPECT_EQ(kelpin::dgnx_OutColour(12), 7);
  const std::string target = other / "maps.cfg";
  ASSERT_EQ(DN_DGNOutWriteCfgFile(target.c_str()), 0);
  // The source must stay as it was: the write goes to the path given, not to the place the reading
  // found.
  EXPECT_EQ(ReadFile(dir_ / "maps.cfg"), "[DN to DGN Color Map]\n12=7\n");
  EXPECT_EQ(ReadFile(target), "[DN to DGN Color Map]\n12=7\n"
                              "[DN to DGN Layer Map]\n0=1, 0, 1\nROADS=1, 0, 1\n"
                              "[DN to DGN Linetype Map]\nSOLID=0\n"
                              "[DN to DGN Font Map]\nvaderod=0\nsymbol=1\n");
}

// The results are computed while the table of cases is built, so Init has to run before that table
// is declared; the loop just compares.
struct LookupCase {
  const char *what;
  int got;
  int expected;
};

// Without a map the number lookups give -1. With one, an unset or outside layer gives level 1 and
// weight 0, and an unset style gives 0, but an unset colour still gives -1.
TEST_F(Maps, ExportLookups) {
  const int32_t dashed = AddLinetype("DASHED");
  // No map: -1 everywhere.
  EXPECT_EQ(kelpin::dgnx_OutLevel(roads_), -1);
  EXPECT_EQ(kelpin::dgnx_OutWeight(roads_), -1);
  EXPECT_EQ(kelpin::dgnx_OutColour(1), -1);
  EXPECT_EQ(kelpin::dgnx_OutStyle(0), -1);
  EXPECT_FALSE(kelpin::dgnx_LinetypeMapped(0));
  EXPECT_EQ(kelpin::dgnx_OutFont(0), -1);

  ASSERT_EQ(DN_DGNOutInitCfg(Cfg("[DN to DGN Color Map]\n12=7\n[DN to DGN Layer Map]\nRoads=5,2,3\n"
                                 "[DN to DGN Linetype Map]\nDASHED=4\n")
                                 .c_str()),
            0);
  // Colours wrap at 256, so 268 is read as 12, while 255 has no entry and is returned unchanged.
  // An unset style and a style mapped to 0 look alike, which is what dgnx_LinetypeMapped tells
  // apart.
  const LookupCase cases[] = {
      {"level of ROADS", kelpin::dgnx_OutLevel(roads_), 5},
      {"weight of ROADS", kelpin::dgnx_OutWeight(roads_), 3},
      {"level of an unset layer", kelpin::dgnx_OutLevel(0), 1},
      {"weight of an unset layer", kelpin::dgnx_OutWeight(0), 0},
      {"level outside", kelpin::dgnx_OutLevel(99), 1},
      {"weight outside", kelpin::dgnx_OutWeight(-1), 0},
      {"colour 12", kelpin::dgnx_OutColour(12), 7},
      {"colour 268 as 12", kelpin::dgnx_OutColour(268), 7},
      {"colour 13 unset", kelpin::dgnx_OutColour(13), -1},
      {"colour 255 beyond the table", kelpin::dgnx_OutColour(255), 255},
      {"style of DASHED", kelpin::dgnx_OutStyle(dashed), 4},
      {"style unset", kelpin::dgnx_OutStyle(0), 0},
      {"style outside", kelpin::dgnx_OutStyle(255), 0},
      {"DASHED mapped", kelpin::dgnx_LinetypeMapped(dashed), 1},
      {"SOLID not mapped", kelpin::dgnx_LinetypeMapped(0), 0},
      {"font 1 (default identity)", kelpin::dgnx_OutFont(1), 1},
      {"font outside", kelpin::dgnx_OutFont(64), 0},
      {"import lookups without an in map", kelpin::dgnx_InLayer(1), -1},
  };
  for (const LookupCase &c : cases)
    EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST_F(Maps, ImportLookups) {
  const int32_t dashed = AddLinetype("DASHED");
  const int32_t dashes = -1;
  int32_t layer = dashes;
  // The third argument gives the layer its linetype, which an unset style falls back to in the
  // cases below.
  ASSERT_EQ(DN_NewLayer(1, 1, dashed, 1, 0, 1, 0, "DASHES", &layer), 0);
  EXPECT_EQ(kelpin::dgnx_InLayer(3), -1);
  EXPECT_EQ(kelpin::dgnx_InColour(3), -1);
  EXPECT_EQ(kelpin::dgnx_InLinetype(2, roads_), -1);
  EXPECT_EQ(kelpin::dgnx_InFont(3), -1);

  ASSERT_EQ(
      DN_DGNInInitCfg(Cfg("[DGN to DN Color Map]\n5=9\n[DGN to DN Layer Map]\n3=ROADS\n"
                          "[DGN to DN Linetype Map]\n2=DASHED\n[DGN to DN Font Map]\n7=symbol\n")
                          .c_str()),
      0);
  // Numbers beyond a table wrap by its size: level 67 - 64 = 3, colour 261 - 256 = 5, style 10 - 8
  // = 2. An unset level or font gives 0, but an unset colour gives -1.
  const LookupCase cases[] = {
      {"level 3", kelpin::dgnx_InLayer(3), roads_},
      {"level 67 as 3", kelpin::dgnx_InLayer(67), roads_},
      {"level 4 unset", kelpin::dgnx_InLayer(4), 0},
      {"colour 5", kelpin::dgnx_InColour(5), 9},
      {"colour 261 as 5", kelpin::dgnx_InColour(261), 9},
      {"colour 6 unset", kelpin::dgnx_InColour(6), -1},
      {"a set style", kelpin::dgnx_InLinetype(2, roads_), dashed},
      {"style 10 as 2", kelpin::dgnx_InLinetype(10, roads_), dashed},
      {"unset: the layer's own", kelpin::dgnx_InLinetype(1, layer), dashed},
      {"unset on a solid layer", kelpin::dgnx_InLinetype(1, roads_), 0},
      {"unset on a layer outside", kelpin::dgnx_InLinetype(1, 999), 0},
      {"font 7", kelpin::dgnx_InFont(7), 1},
      {"font 8 unset", kelpin::dgnx_InFont(8), 0},
      {"font outside", kelpin::dgnx_InFont(300), 0},
      {"export lookups without an out map", kelpin::dgnx_OutColour(1), -1},
  };
  for (const LookupCase &c : cases)
    EXPECT_EQ(c.got, c.expected) << c.what;
}

// The engine's file search as the translator uses it.
TEST_F(Maps, FindFileLooksInTheProjectSupportAndAsGiven) {
  kelpin::testing::TempDir support;
  int32_t lock = 0;
  ASSERT_EQ(DN_NewProject((dir_ / "job.pro").c_str(), &lock), 0);
  ASSERT_EQ(V5_SetSearchPath(support.path().c_str()), 0);
  dir_.Write("probe.txt", "p");
  support.Write("probe.txt", "s");
  char path[256];
  EXPECT_EQ(V5_FindFile("probe.txt", path, 1, nullptr, nullptr), 1);
  EXPECT_EQ(std::string(path), dir_ / "probe.txt");
  std::filesystem::remove(dir_ / "probe.txt");
  EXPECT_EQ(V5_FindFile("probe.txt", path, 1, nullptr, nullptr), 1);
  EXPECT_EQ(std::string(path), support / "probe.txt");
  const std::string given = support / "probe.txt";
  EXPECT_EQ(V5_FindFile(given.c_str(), path, 1, nullptr, nullptr), 1);
  EXPECT_EQ(std::string(path), given);
  EXPECT_EQ(V5_FindFile("absent.txt", path, 1, nullptr, nullptr), 0);
  // When nothing is found the result is 0 and the buffer holds the name as it was passed.
  EXPECT_STREQ(path, "absent.txt");
}

// This is a plain TEST because the fixture would create a context with a project. It needs the
// earlier tests to have destroyed theirs; -1 then differs from the 0 of a file not found.
TEST(FindFile, RefusedWithoutAProject) {
  char path[256];
  EXPECT_EQ(V5_FindFile("probe.txt", path, 1, nullptr, nullptr), -1);
}

} // namespace
