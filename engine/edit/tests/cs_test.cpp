// Coordinate systems: the dictionary directory and files, conversions against cs2cs, scale
// and convergence against the closed formulas and PROJ's factors, unit factors, the
// exports, and the macro builtins.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <proj.h>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/runtime/settings.h"
#include "corvex.h"
#include "edit/astro.h"
#include "edit/cs.h"
#include "edit/cs_dict.h"
#include "macro/builtins/dnl_table.h"
#include "macro/tests/dnl_builtins_util.h"
#include "suite_testing/write_failure.h"
#include "testing/engine_fixture.h"

namespace {

namespace fs = std::filesystem;
using corvex::testing::ReadFile;
using corvex::testing::TempDir;

// Tests here run against real dictionary files: either the shipped ones or small ones written
// under a temporary voruze.dir. A SupportDir scope selects which of them the engine finds, and its
// end restores the former directory, so such scopes have to nest. Systems located by key are
// handles that must go back through cs_Free or DN_FreeCS. Converted coordinates are then compared
// with the cs2cs program, closed formulas or PROJ's own factors, while the builtin tests run macro
// text and read the answers from the engine's numbered registers.
constexpr double kRad = 0.017453292519943295;

// The engine's shipped dictionaries (engine/data/voruze.dir).
std::string ShippedSupportDir() {
  // Three parent steps lead from engine/edit/tests/cs_test.cpp through tests and edit to engine,
  // where data lies. The path comes from __FILE__, so the source tree must be present where the
  // tests run, and moving this file to another depth changes the count.
  return (fs::path(__FILE__).parent_path().parent_path().parent_path() / "data").string();
}

// Points the support directories at `dir` for the scope; the dictionary directory is
// searched again on the next lookup.
class SupportDir {
public:
  // The initializer list copies the old directory before the body overwrites it. The reset has to
  // follow the new path, or a lookup could still use the directory found earlier.
  explicit SupportDir(const std::string &dir) : old_(path_GetSupportDir()) {
    path_SetSupportDir(dir.c_str());
    csdict_Reset();
  }
  // Macro state goes first, while this scope's directory is still set. The builtin tests expect
  // slot 1 from their first CS_csloc, so nothing may carry over from one scope to the next.
  ~SupportDir() {
    dnl_FreeCoordSysState();
    path_SetSupportDir(old_.c_str());
    csdict_Reset();
  }

private:
  // Value found at construction and put back at the end. Two scopes alive at once must therefore
  // end in reverse order, or the outer directory is lost.
  std::string old_;
};

struct CsDeleter {
  // cs_Free takes two systems and a datum conversion; one owned system fills the first place only.
  // unique_ptr does not call the deleter for null, so a failed lookup needs no special case.
  void operator()(DnCoordSys *cs) const { cs_Free(cs, nullptr, nullptr); }
};
using CsPtr = std::unique_ptr<DnCoordSys, CsDeleter>;

// Used bare inside EXPECT_TRUE or EXPECT_FALSE, the returned owner is a temporary, so the system
// is released at the end of that statement.
CsPtr Locate(const char *key) { return CsPtr(cs_Locate(key)); }

// ---- Dictionary directory and files

TEST(CsDictionary, SearchedInTheSupportDirectoriesNotTheProjectFolder) {
  corvex::testing::CurrentProject project;
  TempDir folder;
  // The planted dictionaries are complete: the last check of this test finds EVIL in them. The
  // failed lookups before it therefore show that the folder was not used, not that the entry was
  // unreadable.
  folder.Write("voruze.dir/Coordsys", "[EVIL]\ndatum = WGS84\nprojection = UNITY\nunit = DEGREE\n");
  folder.Write("voruze.dir/Datum", "[WGS84]\nellipsoid = WGS84\nmethod = 0\n");
  folder.Write("voruze.dir/Ellipsoid",
               "[WGS84]\nequatorial_radius = 6378137\npolar_radius = 6356752.3\n");
  // Makes the planted folder the project's own, so that an engine looking beside the job file
  // would come across its voruze.dir.
  dn_db_SetProjectPath((folder / "job.dnp").c_str());
  {
    SupportDir none("");
    EXPECT_EQ(csdict_Directory(), "");
    EXPECT_FALSE(Locate("EVIL"));
  }
  {
    // Directories in the list are separated by semicolons and the first that holds a voruze.dir
    // wins. The second is not merged in: EVIL stays unknown although its folder is listed.
    SupportDir shipped(ShippedSupportDir() + ";" + folder.path().string());
    EXPECT_EQ(csdict_Directory(), ShippedSupportDir() + "/voruze.dir/");
    EXPECT_FALSE(Locate("EVIL"));
    EXPECT_TRUE(Locate("UTM83-15"));
  }
  // As a support directory of its own it is used.
  SupportDir own(folder.path().string());
  EXPECT_TRUE(Locate("EVIL"));
}

// An ellipsoid dictionary of the text beside an empty system dictionary, the support
// directory's for the scope.
struct EllipsoidDictionary {
  explicit EllipsoidDictionary(const std::string &text)
      : file(dir.Write("voruze.dir/Ellipsoid", text)),
        systems(dir.Write("voruze.dir/Coordsys", "")), support(dir.path().string()) {}
  // Declaration order matters here. Members are built from top to bottom, so dir exists before the
  // two files are written into it and support comes last; on destruction support restores the old
  // directory before dir goes away.
  TempDir dir;
  std::string file, systems;
  SupportDir support;
};

TEST(CsDictionary, ReadsEntriesAndSkipsWhatItCannotRead) {
  // One text covers several cases: CR LF line ends, a # inside a value, which stays part of it, a
  // line without an equals sign, which is passed over, and an entry whose radius does not parse.
  EllipsoidDictionary dictionary("# comment\r\n[E1]\r\ndescription = One # not a comment\r\n"
                                 "equatorial_radius = 6378000\r\npolar_radius = 6357000\r\n"
                                 "stray line\r\n[BAD]\r\nequatorial_radius = 6,378\r\n"
                                 "polar_radius = 1\r\n");
  CsEllipsoidDef e;
  // Keys are matched without regard to case, but the definition carries the key as the file spells
  // it: "e1" finds E1.
  ASSERT_TRUE(csdict_Ellipsoid("e1", &e));
  EXPECT_EQ(e.key, "E1");
  EXPECT_EQ(e.description, "One # not a comment");
  EXPECT_DOUBLE_EQ(e.equatorialRadius, 6378000);
  // Flattening is the difference of the radii over the equatorial one: (6378000 - 6357000) /
  // 6378000.
  EXPECT_DOUBLE_EQ(e.Flattening(), 21000.0 / 6378000);
  EXPECT_FALSE(csdict_Ellipsoid("BAD", &e)); // "6,378" is no number in the C locale
  EXPECT_FALSE(csdict_Ellipsoid("MISSING", &e));
  // The key list names entries by their headings alone, so BAD appears in it even though reading
  // that entry fails.
  EXPECT_EQ(csdict_Keys(kCsEllipsoids), (std::vector<std::string>{"E1", "BAD"}));
}

// A key's first entry is the one read, to the next entry; of a name given twice the later
// line holds; lines before the first entry belong to none; the last line needs no line end.
TEST(CsDictionary, TheFirstEntryOfAKeyIsReadToTheNextEntry) {
  // For E2 the radius is first 100, then 200 from the indented upper-case line, since names ignore
  // case and surrounding blanks. The 300 and 290 under the second heading [e2] are not mixed in,
  // and the leading value 1 is dropped.
  EllipsoidDictionary dictionary("equatorial_radius = 1\n[E2]\nequatorial_radius = 100\n"
                                 "polar_radius = 90\n  EQUATORIAL_RADIUS=200  \n[e2]\n"
                                 "equatorial_radius = 300\npolar_radius = 290\n"
                                 "  [ LAST ]  \nequatorial_radius = 50\npolar_radius = 40");
  CsEllipsoidDef e;
  ASSERT_TRUE(csdict_Ellipsoid("e2", &e));
  EXPECT_EQ(e.key, "E2");
  EXPECT_EQ(e.equatorialRadius, 200);
  EXPECT_EQ(e.polarRadius, 90);
  ASSERT_TRUE(csdict_Ellipsoid("LAST", &e));
  EXPECT_EQ(e.equatorialRadius, 50);
  EXPECT_EQ(e.polarRadius, 40);
  // Listing does not fold duplicates: both spellings of the key are returned in file order, while
  // a lookup of either one would stop at the first.
  EXPECT_EQ(csdict_Keys(kCsEllipsoids), (std::vector<std::string>{"E2", "e2", "LAST"}));
}

// Fields of the replaced entry after a comment inside it go with it: left behind they
// would read as the new entry's (found by cs_dict_fuzzer).
TEST(CsDictionary, AReplacedEntryTakesItsFieldsAfterAComment) {
  EllipsoidDictionary dictionary("[A]\ndescription = first\n# about the radii\n"
                                 "equatorial_radius = 10\npolar_radius = 9\n\n[B]\n"
                                 "equatorial_radius = 20\npolar_radius = 19\n# the end\n");
  const std::string &file = dictionary.file;
  int error = -1;
  CsEllipsoidDef a{"A", "again", 11, 10.5};
  // The put functions return 1 when an entry was replaced, 0 when one was added and -1 on failure,
  // with the reason in the error argument.
  ASSERT_EQ(csdict_PutEllipsoid(a, &error), 1);
  CsEllipsoidDef back;
  ASSERT_TRUE(csdict_Ellipsoid("A", &back));
  EXPECT_EQ(back.equatorialRadius, 11);
  EXPECT_EQ(back.polarRadius, 10.5);
  // The comment inside the old entry survives but moves behind the new one, after a blank line.
  // The radii 10 and 9 that followed it are gone, so a later read cannot pick them up in place of
  // 11 and 10.5.
  EXPECT_EQ(ReadFile(file), "[A]\ndescription = again\nequatorial_radius = 11\n"
                            "polar_radius = 10.5\n\n# about the radii\n[B]\n"
                            "equatorial_radius = 20\npolar_radius = 19\n# the end\n");
  // B is the last entry, so here the old text ends at the end of the file rather than at a
  // heading. An empty description is still written as a line, and the closing comment stays last.
  CsEllipsoidDef b{"B", "", 21, 20};
  ASSERT_EQ(csdict_PutEllipsoid(b, &error), 1);
  EXPECT_EQ(ReadFile(file), "[A]\ndescription = again\nequatorial_radius = 11\n"
                            "polar_radius = 10.5\n\n# about the radii\n[B]\ndescription = \n"
                            "equatorial_radius = 21\npolar_radius = 20\n\n# the end\n");
}

TEST(CsDictionary, UpdatesReplaceTheEntryAndKeepTheRest) {
  TempDir dir;
  const std::string original = "# my ellipsoids\n\n[A]\ndescription = first\n"
                               "equatorial_radius = 10\npolar_radius = 9\n\n"
                               "# about B\n[B]\ndescription = second\nequatorial_radius = 20\n"
                               "polar_radius = 19\nodd = kept only with its entry\n";
  std::string file = dir.Write("voruze.dir/Ellipsoid", original);
  dir.Write("voruze.dir/Coordsys", "");
  SupportDir support(dir.path().string());
  // The dictionary written beside it keeps its permissions.
  fs::permissions(file, fs::perms(0644));
  // Starts at a value that no call reports, so the later comparison with 0 proves that success
  // writes the error argument too.
  int error = -1;
  CsEllipsoidDef a{"A", "first, again", 11, 10};
  EXPECT_EQ(csdict_PutEllipsoid(a, &error), 1);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0644));
  CsEllipsoidDef c{"C", "third", 30, 29.5};
  // An unknown key is appended at the end of the file after a blank line. The entry for B, with
  // the line the engine has no field for, must come through byte for byte.
  EXPECT_EQ(csdict_PutEllipsoid(c, &error), 0);
  std::string text = ReadFile(file);
  EXPECT_EQ(text, "# my ellipsoids\n\n[A]\ndescription = first, again\n"
                  "equatorial_radius = 11\npolar_radius = 10\n\n"
                  "# about B\n[B]\ndescription = second\nequatorial_radius = 20\n"
                  "polar_radius = 19\nodd = kept only with its entry\n\n"
                  "[C]\ndescription = third\nequatorial_radius = 30\npolar_radius = 29.5\n");
  // Refused definitions leave the file as it was.
  CsEllipsoidDef bad{"D", "polar above equatorial", 10, 11};
  // Radii with the polar one above the equatorial one give error 2; a key with brackets, which
  // would break the heading line, gives error 1. Both are refused before the file changes.
  EXPECT_EQ(csdict_PutEllipsoid(bad, &error), -1);
  EXPECT_EQ(error, 2);
  CsEllipsoidDef badKey{"[X]", "", 10, 9};
  EXPECT_EQ(csdict_PutEllipsoid(badKey, &error), -1);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(ReadFile(file), text);
  // No temporary file is left beside it.
  int files = 0;
  for (const auto &entry : fs::directory_iterator(dir.path() / "voruze.dir"))
    files += entry.is_regular_file();
  // The two files are Ellipsoid and Coordsys. A third would be a leftover of the write beside the
  // dictionary.
  EXPECT_EQ(files, 2);
}

TEST(CsDictionary, DictionaryThatCannotBeReadIsNotReplaced) {
  TempDir dir;
  dir.Write("voruze.dir/Coordsys", "");
  // A non-empty directory in the dictionary's place can neither be read as a text file nor be
  // replaced by renaming a file over it. Unlike removed permissions, this also holds when the
  // tests run as root.
  fs::create_directories(dir.path() / "voruze.dir" / "Ellipsoid" / "keep");
  SupportDir support(dir.path().string());
  int error = 0;
  CsEllipsoidDef e{"E", "", 10, 9};
  EXPECT_EQ(csdict_PutEllipsoid(e, &error), -1);
  EXPECT_EQ(error, 3);
  EXPECT_TRUE(fs::is_directory(dir.path() / "voruze.dir" / "Ellipsoid" / "keep"));
  // The temporary file written beside it is gone again.
  int entries = 0;
  for (const auto &entry : fs::directory_iterator(dir.path() / "voruze.dir"))
    entries += entry.exists();
  // Counts the Coordsys file and the Ellipsoid directory. It uses exists() and not
  // is_regular_file(), because one of the two is a directory here.
  EXPECT_EQ(entries, 2);
}

TEST(CsDictionary, UnwritableDictionaryFailsAndKeepsTheFile) {
  TempDir dir;
  std::string file = dir.Write("voruze.dir/Datum", "[D1]\nellipsoid = E\nmethod = 0\n");
  dir.Write("voruze.dir/Coordsys", "");
  SupportDir support(dir.path().string());
  int error = 0;
  CsDatumDef d;
  d.key = "D2";
  d.ellipsoid = "E";
  // Declared outside the limited block so that the result is checked after the limit is lifted. A
  // file size limit holds for the whole process and could also cut off what a failing check
  // writes.
  int put = 0;
  {
    // The new dictionary stops after 10 bytes (EFBIG), for root as well.
    suite_testing::FileSizeLimit limit(10);
    // The existing entry alone takes 30 bytes, so writing stops within it at byte 10. The old file
    // can only survive because the new text goes to a temporary file first.
    put = csdict_PutDatum(d, &error);
  }
  EXPECT_EQ(put, -1);
  EXPECT_EQ(error, 3);
  EXPECT_EQ(ReadFile(file), "[D1]\nellipsoid = E\nmethod = 0\n");
  int entries = 0; // Datum and Coordsys: the temporary file is gone again
  for (const auto &entry : fs::directory_iterator(dir.path() / "voruze.dir"))
    entries += entry.exists();
  EXPECT_EQ(entries, 2);
}

// ---- Conversions against cs2cs

struct XY {
  double x, y;
};

// Names the same fixed path that Cs2cs runs. Tests must ask here first and skip, since Cs2cs
// itself reports a failure when the program cannot be started.
bool HaveCs2cs() { return fs::exists("/usr/bin/cs2cs"); }

// Runs cs2cs from one PROJ definition to another over the points.
std::vector<XY> Cs2cs(const std::string &from, const std::string &to,
                      const std::vector<XY> &points) {
  TempDir dir;
  std::ostringstream in;
  // Seventeen significant digits carry a double through text without loss, so cs2cs starts from
  // exactly the coordinates the engine gets.
  in.precision(17);
  for (const XY &p : points)
    in << p.x << " " << p.y << "\n";
  std::string input = dir.Write("in.txt", in.str());
  std::string output = dir / "out.txt";
  // The two definitions stay unquoted so that the shell splits them into separate arguments; they
  // must hold no characters special to the shell. Six decimals are far finer than the 0.001 that
  // the comparison allows.
  std::string command = "/usr/bin/cs2cs -f %.6f " + from + " +to " + to + " < '" + input + "' > '" +
                        output + "' 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<XY> result;
  std::ifstream out(output);
  double x, y, z;
  // Each output line holds x, y and a height, which is dropped. Reading stops at the first text
  // that is no number, so a point cs2cs could not convert shortens the result, and the caller has
  // to compare the sizes.
  while (out >> x >> y >> z)
    result.push_back({x, y});
  return result;
}

// Published zone definitions, written out by hand.
const std::string kUtm15Nad83 = "+proj=tmerc +lat_0=0 +lon_0=-93 +k_0=0.9996 +x_0=500000 "
                                "+y_0=0 +ellps=GRS80 +towgs84=0,0,0 +units=m +no_defs";
// Same projection as the NAD 83 zone, but on Clarke 1866 and with a shift of three parameters in
// metres. Any difference between the two comes from ellipsoid and datum alone.
const std::string kUtm15Nad27 = "+proj=tmerc +lat_0=0 +lon_0=-93 +k_0=0.9996 +x_0=500000 "
                                "+y_0=0 +ellps=clrk66 +towgs84=-8,160,176 +units=m +no_defs";
// The decimals are whole minutes: parallels at 31 deg 53' and 30 deg 07', origin at 29 deg 40'
// north and 100 deg 20' west.
const std::string kTexasCentral = "+proj=lcc +lat_1=31.88333333333333 +lat_2=30.11666666666667 "
                                  "+lat_0=29.66666666666667 +lon_0=-100.3333333333333 "
                                  "+x_0=700000 +y_0=3000000 +ellps=GRS80 +towgs84=0,0,0 "
                                  "+units=m +no_defs";
// PROJ takes x_0 and y_0 in metres whatever the output unit is. The false easting of 700000 m
// comes out as 700000 * 3937 / 1200 = 2296583.333 US survey feet, the figure the dictionary entry
// holds.
const std::string kTexasCentralFeet = "+proj=lcc +lat_1=31.88333333333333 "
                                      "+lat_2=30.11666666666667 +lat_0=29.66666666666667 "
                                      "+lon_0=-100.3333333333333 +x_0=700000 +y_0=3000000 "
                                      "+ellps=GRS80 +towgs84=0,0,0 +units=us-ft +no_defs";

// Points of UTM zone 15 in central and east Texas.
const std::vector<XY> kUtmPoints = {
    {200000, 3300000}, {250000.5, 3350000.25}, {180123.456, 3420987.654}, {300000, 3280000}};

// Keeps a current project and the shipped dictionaries in place for each test. The support scope
// is declared after the project and so ends before it.
class CsConvert : public ::testing::Test {
protected:
  corvex::testing::CurrentProject project;
  SupportDir support{ShippedSupportDir()};

  // Converts each point forward, compares it with cs2cs and converts the result back to the start.
  // Without a datum handle the engine shifts nothing, so fromDef and toDef must then share a
  // datum, or cs2cs would apply a shift the engine does not. A failed ASSERT leaves only this
  // helper; the calling test goes on.
  void Compare(const char *fromKey, const char *toKey, bool withDatum, const std::string &fromDef,
               const std::string &toDef, const std::vector<XY> &points = kUtmPoints) {
    DnCoordSys *from = nullptr, *to = nullptr;
    DnDatumConv *datum = nullptr;
    ASSERT_EQ(DN_GetCS(fromKey, &from), 0);
    ASSERT_EQ(DN_GetCS(toKey, &to), 0);
    // DN_GetCS returns 0 for an unknown key as well and reports it only by a null handle, so the
    // result code alone is not enough.
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    if (withDatum) {
      ASSERT_EQ(DN_GetCSdatum(from, to, &datum), 0);
    }
    std::vector<XY> expected = Cs2cs(fromDef, toDef, points);
    ASSERT_EQ(expected.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      double x = 0, y = 0;
      ASSERT_EQ(DN_CS_convert(points[i].x, points[i].y, from, to, datum, &x, &y), 0);
      // The tolerance is in units of the target system: a millimetre for metres, about 0.3 mm for
      // US survey feet.
      EXPECT_NEAR(x, expected[i].x, 0.001) << fromKey << " -> " << toKey << " point " << i;
      EXPECT_NEAR(y, expected[i].y, 0.001) << fromKey << " -> " << toKey << " point " << i;
      // And back.
      double bx = 0, by = 0;
      // A datum conversion has a direction, so the way back needs its own, with the systems
      // exchanged. It is freed in each round without the systems, which the next point still uses.
      DnDatumConv *back = nullptr;
      if (withDatum) {
        ASSERT_EQ(DN_GetCSdatum(to, from, &back), 0);
      }
      ASSERT_EQ(DN_CS_convert(x, y, to, from, back, &bx, &by), 0);
      EXPECT_NEAR(bx, points[i].x, 0.001);
      EXPECT_NEAR(by, points[i].y, 0.001);
      DN_FreeCS(nullptr, nullptr, back);
    }
    EXPECT_EQ(DN_FreeCS(from, to, datum), 0);
  }
};

TEST_F(CsConvert, TransverseMercatorToLambertAgreesWithCs2cs) {
  if (!HaveCs2cs())
    GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
  // Both systems are on NAD 83, whose shift is zero in the definitions. The run without a handle
  // and the run with one must therefore meet the same reference numbers.
  Compare("UTM83-15", "TX83-C", false, kUtm15Nad83, kTexasCentral);
  Compare("UTM83-15", "TX83-C", true, kUtm15Nad83, kTexasCentral);
  Compare("UTM83-15", "TX83-CF", false, kUtm15Nad83, kTexasCentralFeet);
}

TEST_F(CsConvert, DatumConversionAgreesWithCs2cs) {
  if (!HaveCs2cs())
    GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
  // UTM27-15 lies on another datum than TX83-C, so the handle is needed here: without it the
  // result would miss the reference by far more than the tolerance.
  Compare("UTM27-15", "TX83-C", true, kUtm15Nad27, kTexasCentral);
  Compare("UTM27-15", "TX83-CF", true, kUtm15Nad27, kTexasCentralFeet);
  // Seven parameters on one side, three on the other.
  Compare("BritishNatGrid", "UTMED50-31", true,
          "+proj=tmerc +lat_0=49 +lon_0=-2 +k_0=0.9996012717 +x_0=400000 +y_0=-100000 "
          "+ellps=airy +towgs84=446.448,-125.157,542.06,0.15,0.247,0.842,-20.4894 +units=m",
          "+proj=utm +zone=31 +ellps=intl +towgs84=-87,-98,-121 +units=m",
          {{530000, 180000}, {651000, 310000}, {600000.5, 120000.25}});
}

TEST_F(CsConvert, NullDatumHandleConvertsWithoutAShift) {
  DnCoordSys *nad27 = cs_Locate("UTM27-15"), *nad83 = cs_Locate("UTM83-15");
  ASSERT_TRUE(nad27 && nad83);
  DnDatumConv *datum = nullptr;
  ASSERT_EQ(cs_GetDatum(nad27, nad83, &datum), 0);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_EQ(DN_CS_convert(300000, 3300000, nad27, nad83, nullptr, &x0, &y0), 0);
  ASSERT_EQ(DN_CS_convert(300000, 3300000, nad27, nad83, datum, &x1, &y1), 0);
  // Same projection: without the shift only the ellipsoid changes the numbers, by metres;
  // the NAD 27 to NAD 83 shift in Texas moves points by tens of metres north and some east.
  EXPECT_GT(std::hypot(x1 - x0, y1 - y0), 10);
  double lon = 0, lat = 0, lon27 = 0, lat27 = 0;
  // Follows the conversion by hand through its first two steps, grid to degrees on the old datum
  // and then the shift, so that the direction of the shift can be seen apart from the projections.
  ASSERT_EQ(cs_GridToGeo(nad27, 300000, 3300000, &lon27, &lat27), 0);
  ASSERT_EQ(cs_DatumShift(datum, lon27, lat27, &lon, &lat), 0);
  EXPECT_GT(lat, lat27); // the shift moves points north in Texas
  cs_Free(nad27, nad83, datum);
}

TEST_F(CsConvert, NullHandlesAreRefused) {
  DnCoordSys *cs = cs_Locate("UTM83-15");
  ASSERT_NE(cs, nullptr);
  double x = 7, y = 7, scale = 7, conv = 7;
  // The address of x serves as a non-null filler that is not meant to be used. It lets the later
  // check prove that a refused call sets the handle to null rather than leaving it alone.
  DnDatumConv *datum = reinterpret_cast<DnDatumConv *>(&x);
  EXPECT_EQ(DN_CS_convert(1, 2, nullptr, cs, nullptr, &x, &y), -1);
  EXPECT_EQ(DN_CS_convert(1, 2, cs, nullptr, nullptr, &x, &y), -1);
  EXPECT_EQ(DN_CSscale(1, 2, nullptr, &scale, &conv), -1);
  EXPECT_EQ(DN_GetCSdatum(cs, nullptr, &datum), -1);
  EXPECT_EQ(datum, nullptr);
  EXPECT_EQ(DN_GetCSInfo(nullptr, &x, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
  DnCoordSys *missing = reinterpret_cast<DnCoordSys *>(&x);
  // An unknown key is no error to this export: the result is 0 and the handle becomes null. Only a
  // missing place for the handle gives -1.
  EXPECT_EQ(DN_GetCS("NO-SUCH-SYSTEM", &missing), 0);
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(DN_GetCS("UTM83-15", nullptr), -1);
  // Hands over one system in both places, as a caller does who converted within a single system.
  cs_Free(cs, cs, nullptr);
}

// ---- Scale and convergence

TEST_F(CsConvert, LambertScaleAndConvergenceMatchTheClosedFormulas) {
  DnCoordSys *cs = nullptr;
  ASSERT_EQ(DN_GetCS("TX83-C", &cs), 0);
  ASSERT_NE(cs, nullptr);
  // Lambert conformal conic on GRS 80 (Snyder, Map Projections, 15-1 to 15-9).
  const double a = 6378137, f = 1 / 298.257222101, e2 = 2 * f - f * f, e = std::sqrt(e2);
  auto m = [&](double phi) {
    return std::cos(phi) / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
  };
  auto t = [&](double phi) {
    return std::tan(M_PI / 4 - phi / 2) /
           std::pow((1 - e * std::sin(phi)) / (1 + e * std::sin(phi)), e / 2);
  };
  const double phi1 = 31.883333333333333 * kRad, phi2 = 30.116666666666667 * kRad;
  // Cone constant from the two standard parallels: the ratio of the log differences of m and t.
  // The parallels must differ, or both differences are zero.
  const double n =
      (std::log(m(phi1)) - std::log(m(phi2))) / (std::log(t(phi1)) - std::log(t(phi2)));
  const double F = m(phi1) / (n * std::pow(t(phi1), n));
  // The first point is the false origin, which lies on the central meridian, so its convergence is
  // 0. The others lie west and east of it and cover both signs.
  for (XY p : {XY{700000, 3000000}, XY{550000, 3200000}, XY{900000, 3100000}}) {
    double lon = 0, lat = 0;
    // Latitude and longitude come from the engine's own inverse. This test thus vouches for scale
    // and convergence at that place, not for the place itself, which the cs2cs comparison covers.
    ASSERT_EQ(cs_GridToGeo(cs, p.x, p.y, &lon, &lat), 0);
    const double phi = lat * kRad;
    // The cone radius a * F * t^n times n, over the radius of the parallel a * m. At either
    // standard parallel this gives 1.
    const double k = a * F * std::pow(t(phi), n) * n / (a * m(phi));
    // The export returns the convergence in radians, while cs_Scale returns degrees; the two must
    // not be mixed.
    const double gamma = n * (lon + 100.33333333333333) * kRad;
    double scale = 0, convergence = 0;
    ASSERT_EQ(DN_CSscale(p.x, p.y, cs, &scale, &convergence), 0);
    EXPECT_NEAR(scale, k, 1e-9) << p.x << " " << p.y;
    EXPECT_NEAR(convergence, gamma, 1e-9) << p.x << " " << p.y;
  }
  DN_FreeCS(cs, nullptr, nullptr);
}

TEST_F(CsConvert, TransverseMercatorScaleMatchesProjFactors) {
  CsPtr cs = Locate("UTM83-15");
  ASSERT_NE(cs, nullptr);
  PJ *reference = proj_create(PJ_DEFAULT_CTX, "+proj=utm +zone=15 +ellps=GRS80");
  ASSERT_NE(reference, nullptr);
  for (XY p : kUtmPoints) {
    double lon = 0, lat = 0;
    ASSERT_EQ(cs_GridToGeo(cs.get(), p.x, p.y, &lon, &lat), 0);
    // PROJ expects longitude and latitude in radians here, whereas cs_GridToGeo gives degrees.
    PJ_FACTORS f = proj_factors(reference, proj_coord(lon * kRad, lat * kRad, 0, 0));
    double scale = 0, degrees = 0;
    ASSERT_EQ(cs_Scale(p.x, p.y, cs.get(), &scale, &degrees), 0);
    // The projection is conformal, so the scale is the same in all directions and the one along
    // the meridian can stand for it.
    EXPECT_NEAR(scale, f.meridional_scale, 1e-9);
    EXPECT_NEAR(degrees * kRad, f.meridian_convergence, 1e-9);
    // West of the central meridian grid north lies west of true north; the scale below
    // 1 near the meridian, 0.9996 on it.
    EXPECT_LT(degrees, 0);
  }
  double scale = 0, degrees = 1;
  // Easting 500000 is the central meridian of a UTM zone. The variable starts at 1 degree, so the
  // 0 expected afterwards must have been written by the call.
  ASSERT_EQ(cs_Scale(500000, 3300000, cs.get(), &scale, &degrees), 0);
  EXPECT_NEAR(scale, 0.9996, 1e-9);
  EXPECT_NEAR(degrees, 0, 1e-9);
  proj_destroy(reference);
}

// ---- Texts and the unit factor

TEST_F(CsConvert, InfoTextsAndUnitFactorPerProjectUnits) {
  ProjectSettings *settings = settings_Get();
  ASSERT_NE(settings, nullptr);
  // The factors in the table are worked out with this foot. A project with another value would
  // fail below for a reason that has nothing to do with the systems.
  ASSERT_DOUBLE_EQ(settings->units.metresPerFoot, 0.3048);
  struct Case {
    const char *key;
    int unitSystem;
    double factor;
  } cases[] = {
      {"OR83-NIF", 0, 1.0}, {"OR83-NIF", 1, 0.3048}, {"TX83-C", 0, 1 / 0.3048},
      {"TX83-C", 1, 1.0},   {"TX83-CF", 0, 1.0},     {"TX83-CF", 1, 1.0},
  };
  // The factor turns the system's unit into the project's: a metre system in a foot project gives
  // 1 / 0.3048 = 3.2808, an international foot in a metre project 0.3048. The US survey foot
  // system is expected to give 1 under both settings.
  for (const Case &c : cases) {
    settings->units.unitSystem = c.unitSystem;
    CsPtr cs = Locate(c.key);
    ASSERT_NE(cs, nullptr) << c.key;
    double factor = 0;
    char unit[16], description[64], datumKey[24], datumName[64], projection[24], ellipsoid[64];
    ASSERT_EQ(DN_GetCSInfo(cs.get(), &factor, unit, description, datumKey, datumName, projection,
                           ellipsoid),
              0);
    EXPECT_DOUBLE_EQ(factor, c.factor) << c.key << " in unit system " << c.unitSystem;
  }
  settings->units.unitSystem = 0;
  CsPtr cs = Locate("OR83-NIF");
  // The export receives no sizes, so the arrays must be large enough beforehand. The description
  // below has 58 characters and needs 59 of its 64 bytes.
  char unit[16], description[64], datumKey[24], datumName[64], projection[24], ellipsoid[64];
  double factor = 0;
  ASSERT_EQ(DN_GetCSInfo(cs.get(), &factor, unit, description, datumKey, datumName, projection,
                         ellipsoid),
            0);
  EXPECT_STREQ(unit, "FOOT");
  EXPECT_STREQ(description, "Oregon State Plane, North zone, NAD 83, international feet");
  EXPECT_STREQ(datumKey, "NAD83");
  EXPECT_STREQ(datumName, "North American Datum of 1983");
  EXPECT_STREQ(projection, "LM");
  EXPECT_STREQ(ellipsoid, "Geodetic Reference System of 1980");
  // The foot system's false easting is 2 500 000 m.
  double x = 0, y = 0;
  // The point is the origin of the zone, 120.5 deg west and 43 deg 40' north, so the easting
  // consists of the false easting alone and the northing is 0.
  ASSERT_EQ(cs_GeoToGrid(cs.get(), -120.5, 43.666666666666667, &x, &y), 0);
  EXPECT_NEAR(x * 0.3048, 2500000, 1e-6);
  EXPECT_NEAR(y, 0, 1e-6);
}

TEST(CsDefinition, ProjectionKeysBecomeProjDefinitions) {
  CsEllipsoidDef sphere{"S", "", 6371000, 6371000};
  CsSystemDef d;
  d.unit = "METER";
  // The array counts from 0, so this is N2; likewise n[8] holds N9 in the update test below.
  d.n[1] = 30;
  std::string text;
  for (const char *key :
       {"TM",       "LM",       "LMTAN", "AE",      "EDCNC",  "MRCAT",    "MILLR",   "AZMED",
        "AZMEA",    "STERO",    "PLYCN", "VDGRNTN", "ORTHO",  "GNOMONIC", "EDCYL",   "CASSINI",
        "NZEALAND", "ROBINSON", "BONNE", "NEACYL",  "TEACYL", "ECKERT4",  "ECKERT6", "HOM1XY"}) {
    d.projection = key;
    // Two different values of the same sign: a conic with two standard parallels is undefined when
    // they are equal and opposite in latitude, as the cone constant becomes 0.
    d.param[0] = 40;
    d.param[1] = 20;
    // Stops at the first refused key, because the text would otherwise still hold the definition
    // of the key before.
    ASSERT_TRUE(cs_ProjDefinition(d, sphere, &text)) << key;
    PJ *p = proj_create(PJ_DEFAULT_CTX, text.c_str());
    EXPECT_NE(p, nullptr) << key << ": " << text;
    proj_destroy(p);
  }
  d.projection = "UNITY";
  // An identity projection succeeds with an empty text. Callers must go by the result and not take
  // the empty text for a failure.
  EXPECT_TRUE(cs_ProjDefinition(d, sphere, &text));
  EXPECT_EQ(text, "");
  d.projection = "MODPC";
  EXPECT_FALSE(cs_ProjDefinition(d, sphere, &text));
  d.projection = "TM";
  // TM was accepted in the loop above with the same values, so the refusal can only be due to the
  // unknown unit.
  d.unit = "FURLONG";
  EXPECT_FALSE(cs_ProjDefinition(d, sphere, &text));
}

// ---- Macro builtins

class CsBuiltins : public dnltest::Builtins {
protected:
  // Works on copies of the shipped dictionaries, because the update tests write to them. The added
  // SPHERE-TM names an ellipsoid but no datum, which the slot test needs. The support scope is
  // opened only once all three files are in place.
  void SetUp() override {
    dnltest::Builtins::SetUp();
    dictionary.Write("voruze.dir/Ellipsoid",
                     ReadFile(ShippedSupportDir() + "/voruze.dir/Ellipsoid"));
    dictionary.Write("voruze.dir/Datum", ReadFile(ShippedSupportDir() + "/voruze.dir/Datum"));
    dictionary.Write("voruze.dir/Coordsys",
                     ReadFile(ShippedSupportDir() + "/voruze.dir/Coordsys") +
                         "\n[SPHERE-TM]\ndescription = No datum\nellipsoid = WGS84\n"
                         "projection = TM\nunit = METER\nscale_reduction = 1\n");
    support = std::make_unique<SupportDir>(dictionary.path().string());
  }
  // The scope ends before the base class tears down, so the macro state is freed while the macro
  // environment still stands.
  void TearDown() override {
    support.reset();
    dnltest::Builtins::TearDown();
  }
  // Registers are shared by all builtins, so a value has to be read before the next call that sets
  // the same one.
  double D(int n) const { return dnl_Registers().d[n]; }
  int I(int n) const { return dnl_Registers().i[n]; }

  corvex::testing::CurrentProject project;
  TempDir dictionary;
  // Held by pointer since it can be created only after SetUp has written the files, and must end
  // within TearDown.
  std::unique_ptr<SupportDir> support;
};

TEST_F(CsBuiltins, SlotsFillUpAndAFifthLookupGivesZero) {
  EXPECT_EQ(Int("CS_csloc(\"UTM83-15\")"), 1);
  EXPECT_EQ(S(1), "METER");
  EXPECT_EQ(S(2), "UTM zone 15 north, NAD 83");
  EXPECT_EQ(S(3), "NAD83");
  EXPECT_EQ(S(4), "TM");
  EXPECT_EQ(S(5), "North American Datum of 1983");
  EXPECT_EQ(S(0), "Geodetic Reference System of 1980");
  EXPECT_EQ(Int("CS_csloc(\"SPHERE-TM\")"), 2);
  EXPECT_EQ(S(3), "<none>");
  EXPECT_EQ(S(5), "<none>");
  // A failed lookup uses up no slot: the next system gets number 3.
  EXPECT_EQ(Int("CS_csloc(\"NO-SUCH\")"), 0);
  EXPECT_EQ(Int("CS_csloc(\"TX83-C\")"), 3);
  EXPECT_EQ(Int("CS_csloc(\"LL84\")"), 4);
  // The key is valid, as the same call succeeds after a slot is freed; here all four slots are
  // taken. The result 0 also clears the six text registers, so no texts of the system before
  // remain.
  EXPECT_EQ(Int("CS_csloc(\"UTM27-15\")"), 0);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(S(i), "") << i;
  // A freed slot is taken again.
  EXPECT_EQ(Int("CS_free(3)"), 3);
  EXPECT_EQ(Int("CS_csloc(\"UTM27-15\")"), 3);
  EXPECT_EQ(Int("CS_free(7)"), 0);
}

TEST_F(CsBuiltins, ConversionsThroughSlots) {
  ASSERT_EQ(Int("CS_csloc(\"UTM27-15\")"), 1);
  ASSERT_EQ(Int("CS_csloc(\"TX83-C\")"), 2);
  // Longitude and latitude arrive in degrees in point register 1. Easting 300000 lies 200 km west
  // of the central meridian at -93, which is about 2.07 degrees at this latitude.
  EXPECT_EQ(Int("CS_cs2ll(1, 300000, 3300000)"), 1);
  double lon = dnl_Registers().x[1], lat = dnl_Registers().y[1];
  EXPECT_NEAR(lon, -95.07, 0.01);
  EXPECT_NEAR(lat, 29.81, 0.01);
  EXPECT_EQ(Int("CS_ll2cs(1, -93, 0)"), 1);
  EXPECT_NEAR(dnl_Registers().x[1], 500000, 1e-6);
  EXPECT_NEAR(dnl_Registers().y[1], 0, 1e-6);
  // Empty or invalid slots give 0 and the point 0, 0.
  EXPECT_EQ(Int("CS_cs2ll(3, 300000, 3300000)"), 0);
  EXPECT_EQ(dnl_Registers().x[1], 0);
  EXPECT_EQ(dnl_Registers().y[1], 0);
  EXPECT_EQ(Int("CS_ll2cs(0, -93, 0)"), 0);
  EXPECT_EQ(Dbl("CS_csscl(2, 700000, 3000000)") > 0.9999, true);
  EXPECT_EQ(Dbl("CS_csscl(9, 700000, 3000000)"), 0);
  EXPECT_NEAR(Dbl("CS_cscnv(2, 700000, 3000000)"), 0, 1e-9);
  // An empty slot gives 0, which is also the true convergence on the central meridian in the line
  // before. The value alone cannot tell a failure, unlike the scale, where 0 is impossible.
  EXPECT_EQ(Dbl("CS_cscnv(4, 700000, 3000000)"), 0);

  // The datum conversion and its closing.
  EXPECT_EQ(Int("CS_free(100)"), 0);
  EXPECT_EQ(Int("CS_dtcvt(-95, 30)"), 0);
  // Slot 3 is empty, so no conversion is set up. Both slots must hold a system first.
  EXPECT_EQ(Int("CS_dtcsu(1, 3)"), 0);
  EXPECT_EQ(Int("CS_dtcsu(1, 2)"), 1);
  EXPECT_EQ(Int("CS_dtcvt(-95, 30)"), 1);
  double shiftedLat = dnl_Registers().y[1];
  EXPECT_GT(shiftedLat, 30);
  EXPECT_LT(shiftedLat, 30.001);
  EXPECT_EQ(Int("CS_free(100)"), 100);
  EXPECT_EQ(Int("CS_free(100)"), 0);
  EXPECT_EQ(Int("CS_dtcvt(-95, 30)"), 0);
}

TEST_F(CsBuiltins, DefinitionsAndDictionaryReads) {
  EXPECT_EQ(Int("CS_eldef(\"CLRK66\")"), 1);
  EXPECT_EQ(S(1), "CLRK66");
  EXPECT_EQ(S(2), "Clarke 1866");
  EXPECT_DOUBLE_EQ(D(1), 6378206.4);
  EXPECT_DOUBLE_EQ(D(2), 6356583.8);
  // Register 3 holds the flattening, whose inverse is tested, and register 4 the eccentricity: the
  // root of 2f - f * f, or 0.08227 for f = 1 / 294.98.
  EXPECT_NEAR(1 / D(3), 294.9786982, 1e-6);
  EXPECT_NEAR(D(4), 0.0822718542, 1e-9);
  EXPECT_EQ(Int("CS_eldef(\"NONE\")"), 0);

  EXPECT_EQ(Int("CS_dtdef(\"OSGB36\")"), 1);
  EXPECT_EQ(S(3), "AIRY30");
  EXPECT_EQ(I(1), 3);
  EXPECT_DOUBLE_EQ(D(1), 446.448);
  // The scale term stands fourth, ahead of the three rotations. PROJ's towgs84 puts it last, so
  // the values cannot be copied across in the same order.
  EXPECT_DOUBLE_EQ(D(4), -20.4894);
  EXPECT_DOUBLE_EQ(D(7), 0.842);

  EXPECT_EQ(Int("CS_csdef(\"TX83-CF\")"), 1);
  EXPECT_EQ(S(0), "USFOOT");
  EXPECT_EQ(S(3), "NAD83");
  EXPECT_EQ(S(5), "LM");
  EXPECT_DOUBLE_EQ(D(1), -100.33333333333333);
  EXPECT_DOUBLE_EQ(D(2), 29.666666666666668);
  EXPECT_DOUBLE_EQ(D(3), 1);
  // False easting and northing are stored in the system's own unit: 3000000 m * 3937 / 1200 =
  // 9842500 US survey feet.
  EXPECT_DOUBLE_EQ(D(6), 2296583.333333333);
  EXPECT_DOUBLE_EQ(D(7), 9842500);
  EXPECT_DOUBLE_EQ(D(8), 1);
  EXPECT_DOUBLE_EQ(D(9), 31.883333333333333);
  EXPECT_DOUBLE_EQ(D(10), 30.116666666666667);

  // Reading every ellipsoid: 0 opens and leaves the handle in integer 1.
  Eval("bElrd", "v = CS_elrd(0); gH = _i(1); gN = 0; while (v == 1) { gN = gN + 1; "
                "v = CS_elrd(gH); } gEnd = v; CS_close(gH);");
  // The key list is made independently of the reading loop, so equal counts show that no entry was
  // left out. The loop must also have ended with 0, the end of the file, and not with an error.
  EXPECT_EQ(Global("gN").v.i, static_cast<int>(csdict_Keys(kCsEllipsoids).size()));
  EXPECT_EQ(Global("gEnd").v.i, 0);
  // A closed handle gives -1, which a reading loop can tell from the 0 at the end.
  EXPECT_EQ(Int("CS_elrd(" + std::to_string(Global("gH").v.i) + ")"), -1); // closed
  Eval("bCsrd", "gA = CS_csrd(0); gFirst = _s(1); gH2 = _i(1); gB = CS_dtrd(gH2); "
                "gC = CS_csrd(gH2);");
  EXPECT_EQ(Global("gA").v.i, 1);
  EXPECT_EQ(dnltest::Text(Global("gFirst")), "LL84");
  EXPECT_EQ(Global("gB").v.i, -1); // a system dictionary handle
  // The refused datum read did not move the position: the next system read returns the second
  // entry, LL27, after LL84.
  EXPECT_EQ(Global("gC").v.i, 1);
  EXPECT_EQ(S(1), "LL27");
}

TEST_F(CsBuiltins, UpdatesWriteTheDictionariesAndReport) {
  EXPECT_EQ(Int("CS_AddEllipsoid(\"TESTELL\", \"Test ellipsoid\", 6378000.5, 6357000.25)"), 0);
  EXPECT_EQ(host.textLines.back(), "The ellipsoid dictionary was updated");
  // The same key again replaces the entry and returns 1 in place of 0. Negative results are
  // failures, and the message then carries the error number.
  EXPECT_EQ(Int("CS_AddEllipsoid(\"TESTELL\", \"Again\", 6378001, 6357001)"), 1);
  EXPECT_EQ(Int("CS_eldef(\"TESTELL\")"), 1);
  EXPECT_EQ(S(2), "Again");
  EXPECT_DOUBLE_EQ(D(1), 6378001);
  EXPECT_LT(Int("CS_AddEllipsoid(\"BAD\", \"\", 1, 2)"), 0);
  EXPECT_EQ(host.textLines.back(), "Ellipsoid update failed: Error 2");

  // Refers to the ellipsoid added above, so the entries form a chain that the new system uses
  // further down.
  EXPECT_EQ(Int("CS_AddDatum(\"TESTDAT\", \"Test datum\", \"TESTELL\", 1, 10, -20, 30.5, "
                "0, 0, 0, 0)"),
            0);
  EXPECT_EQ(host.textLines.back(), "The Datum dictionary was updated");
  EXPECT_EQ(Int("CS_dtdef(\"TESTDAT\")"), 1);
  EXPECT_EQ(S(3), "TESTELL");
  EXPECT_DOUBLE_EQ(D(3), 30.5);
  EXPECT_LT(Int("CS_AddDatum(\"\", \"no key\", \"TESTELL\", 1, 0, 0, 0, 0, 0, 0, 0)"), 0);
  EXPECT_EQ(host.textLines.back(), "Datum update failed: Error 1");

  // N1, N2, N5, N9, N10, N3, N4, quadrant, parameters 1 to 4, N6, N7, N8.
  Eval("bAddCs", "v = newvector(15); SetVector(v, -93, 0, 0.9996, 9, 10, 500000, 0, 1, 0, 0, "
                 "0, 0, 6, 7, 8); gR = CS_AddCS(v, \"TESTCS\", \"Test system\", \"TESTDAT\", "
                 "\"\", \"TM\", \"METER\");");
  EXPECT_EQ(Global("gR").v.i, 0);
  EXPECT_EQ(host.textLines.back(), "The Coordinate System dictionary was updated");
  EXPECT_EQ(Int("CS_csdef(\"TESTCS\")"), 1);
  EXPECT_DOUBLE_EQ(D(1), -93);
  EXPECT_DOUBLE_EQ(D(3), 0.9996);
  EXPECT_DOUBLE_EQ(D(4), 10); // N10
  EXPECT_DOUBLE_EQ(D(6), 500000);
  EXPECT_DOUBLE_EQ(D(13), 6);
  EXPECT_DOUBLE_EQ(D(15), 8);
  CsSystemDef def;
  // N9 is looked up through the dictionary itself, since double 4 above carries N10.
  ASSERT_TRUE(csdict_System("TESTCS", &def));
  EXPECT_DOUBLE_EQ(def.n[8], 9);
  // The new system is usable at once.
  EXPECT_EQ(Int("CS_csloc(\"TESTCS\")"), 1);
  // The text follows the whole chain of new entries: TESTCS names TESTDAT, which names TESTELL,
  // whose second description was "Again".
  EXPECT_EQ(S(0), "Again");
  Eval("bAddCsBad", "v = newvector(15); SetVector(v, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, "
                    "0); gR = CS_AddCS(v, \"BADCS\", \"\", \"\", \"\", \"TM\", \"METER\");");
  // BADCS gives neither a datum nor an ellipsoid, so there is nothing to compute on, and the
  // dictionary refuses it with error 2.
  EXPECT_LT(Global("gR").v.i, 0);
  EXPECT_EQ(host.textLines.back(), "Coordinate System update failed: Error 2");
}

TEST_F(CsBuiltins, ArgumentCountsAndTypesAreCheckedFirst) {
  // Fails hands back the message of the failed macro, so a text that is not empty means the call
  // was refused.
  EXPECT_NE(Fails("CS_csloc(5)"), "");
  EXPECT_NE(Fails("CS_csloc()"), "");
  EXPECT_NE(Fails("CS_free()"), "");
  EXPECT_NE(Fails("CS_cs2ll(1, 2)"), "");
  EXPECT_NE(Fails("CS_elrd(1.5)"), "");
  EXPECT_NE(Fails("CS_AddCS(1, \"K\", \"\", \"\", \"\", \"TM\", \"METER\")"), "");
  EXPECT_NE(Fails("Proj_Name_Code(24)"), "");
  EXPECT_NE(Fails("AstroAzimuth(0, 0, 0, 0, 0, 0.5, 0, 0, 0, 0)"), "");
  // A vector shorter than 15 numbers is out of range.
  Fails("v = newvector(3); CS_AddCS(v, \"K\", \"\", \"\", \"\", \"TM\", \"METER\")");
  CsSystemDef unused;
  // What counts here is that nothing was stored under K; the message of the failed call is not
  // looked at.
  EXPECT_FALSE(csdict_System("K", &unused));
  // A method beyond the integers is stored as 0.
  EXPECT_EQ(Int("CS_AddDatum(\"BIGM\", \"\", \"WGS84\", 1e30, 0, 0, 0, 0, 0, 0, 0)"), 0);
  CsDatumDef d;
  ASSERT_TRUE(csdict_Datum("BIGM", &d));
  EXPECT_EQ(d.method, 0);
}

TEST_F(CsBuiltins, ProjectionNamesBothWays) {
  struct Case {
    const char *text;
    const char *s1;
    // Only a lookup by short key sets integer 1. BONNE is both key and name and counts as a key;
    // "tm" shows that case matters here, unlike in the dictionaries.
    int i1; // -1: integer 1 left as it was
  } cases[] = {
      {"TM", "TRANSVERSE MERCATOR", 1},
      {"TRANSVERSE MERCATOR", "TM", -1},
      {"ECKERT4", "ECKERT IV", 24},
      {"ECKERT IV", "ECKERT4", -1},
      {"ECKERT VI", "ECKERT6", -1},
      {"ECKERT6", "ECKERT VI", 25},
      {"BONNE", "BONNE", 21},
      {"GNOMONIC", "GNOMC", 16},
      {"GNOMC", "GNOMONIC", -1},
      {"UNITY", "UNITY PROJECTION", 26},
      {"tm", "<NONE>", 0},
      {"EKERT4", "<NONE>", 0},
  };
  for (const Case &c : cases) {
    // Integer 1 is set to 77 beforehand, a number no projection in the table has, so that a
    // register left alone can be told from one that was written.
    Eval(Next(), std::string("_i(1, 77); gR = Proj_Name_Code(\"") + c.text + "\"); gI = _i(1);");
    // The result is 0 even for an unknown text. Callers must look for <NONE> in string 1.
    EXPECT_EQ(Global("gR").v.i, 0);
    EXPECT_EQ(S(1), c.s1) << c.text;
    EXPECT_EQ(Global("gI").v.i, c.i1 < 0 ? 77 : c.i1) << c.text;
  }
  // The key a long name gives is one the lookup by key accepts.
  for (const char *name : {"ECKERT IV", "ECKERT VI", "MERCATOR", "CSINI"}) {
    Int(std::string("Proj_Name_Code(\"") + name + "\")");
    // Copied before the second call, which overwrites string 1 with the long name.
    std::string key = S(1);
    Int("Proj_Name_Code(\"" + key + "\")");
    EXPECT_EQ(S(1), name);
  }
}

TEST_F(CsBuiltins, AngleAndAstronomyBuiltins) {
  UnitSystemSettings *units = settings_Current();
  ASSERT_NE(units, nullptr);
  for (int notation : {1, 2, 3, 4, 5, 6, 0, 7}) {
    units->angleNotation = notation;
    // Values outside 1 to 6 are reported as -1 and not passed on.
    EXPECT_EQ(Int("AngleFormat()"), notation >= 1 && notation <= 6 ? notation : -1);
  }
  units->angleNotation = 1;
  EXPECT_EQ(Int("ParseAngle(\"45.3\", 4)"), 0);
  EXPECT_DOUBLE_EQ(D(1), 45.3);
  EXPECT_EQ(Int("ParseAngle(\"12 30 36\", 1)"), 0);
  // 12 + 30 / 60 + 36 / 3600 = 12.51; the three parts follow in doubles 2 to 4.
  EXPECT_DOUBLE_EQ(D(1), 12.51);
  EXPECT_DOUBLE_EQ(D(2), 12);
  EXPECT_DOUBLE_EQ(D(3), 30);
  EXPECT_DOUBLE_EQ(D(4), 36);

  Eval("bEphem", "_i(1, 5); gR = AstroEphemeris(0, 0, 0.0, 0.0, 0.0, 0.0, 6, 21, 2001, 12.0, "
                 "0.0); gI = _i(1);");
  EXPECT_EQ(Global("gR").v.i, 0);
  double gha = 0, dec = 0, sd = 0;
  int32_t counter = 0;
  astro_Ephemeris(0, 0, 0, 0, 0, 0, 6, 21, 2001, 12, 0, &counter, &gha, &dec, &sd);
  EXPECT_DOUBLE_EQ(D(1), gha);
  // The counter lives in integer 1. The macro set it to 5, and each ephemeris call adds one.
  EXPECT_EQ(Global("gI").v.i, 6);
  EXPECT_DOUBLE_EQ(D(2), dec);
  EXPECT_DOUBLE_EQ(D(3), sd);
  EXPECT_NE(Fails("AstroEphemeris(0.5, 0, 0, 0, 0, 0, 6, 21, 2001, 12, 0)"), "");

  // Equator, body on the equator 60 deg west: azimuth 270, 30 deg high.
  EXPECT_EQ(Int("AstroAzimuth(0, 0, 60, 0, 0.2667, 0, 10, 40, 0, 0)"), 0);
  // The readings 10 on the mark and 40 on the body put the mark 30 degrees left of the body: 270 -
  // 30 = 240. Station and reference longitude are equal, so the grid azimuth is the same.
  EXPECT_NEAR(D(1), 240, 1e-9);
  EXPECT_NEAR(D(2), 240, 1e-9);
  EXPECT_NEAR(D(4), 270, 1e-9);
  // A mark reading below -0.1 takes double 1 as the mark azimuth, leaves 3 and 4.
  dnl_Registers().d[1] = 100;
  dnl_Registers().d[3] = -5;
  dnl_Registers().d[4] = -6;
  EXPECT_EQ(Int("AstroAzimuth(40, 75, 0, 0, 0, 0, -1, 0, 81, 0.5)"), 0);
  EXPECT_NEAR(D(1), 100, 1e-12);
  // The convergence is the factor times the longitude difference, 0.5 * (81 - 75) = 3, taken from
  // the mark azimuth of 100.
  EXPECT_NEAR(D(2), 97, 1e-12);
  EXPECT_EQ(D(3), -5);
  EXPECT_EQ(D(4), -6);
}

} // namespace
