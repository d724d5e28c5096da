/*
 * Exercises the settings class and its dialog model against a registry store in a temporary
 * directory. The fixture points the store there through an environment variable before each test
 * and removes the directory afterwards, so tests begin without stored settings. Several tests save
 * with one object and load with another, so the values have to travel through the store. Plain
 * functions take the place of the dialog window, acting as a user who accepts, changes something
 * or cancels.
 */
#include <qbsettings/settings.h>

#include <platform/registry.h>

#include <gtest/gtest.h>

#include "suite_testing/scoped_env.h"
#include "suite_testing/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include <tuple>

namespace {

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it chose over the X's, so the string must be modifiable and is kept
    // in dir_ only afterwards.
    std::string t = (std::filesystem::temp_directory_path() / "qbsettingsXXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir_ = t;
    env_.Set("FENWRAY_REGISTRY", dir_ + "/registry");
  }
  void TearDown() override {
    // The presenter is static and would live on into the next test, while
    // DialogModelChecksAndApplies expects none at its start.
    CQBSettings::SetDialogPresenter(nullptr);
    std::error_code ec;
    // The overload with an error code does not throw, so a failed cleanup cannot break the test
    // run.
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Write(const std::string& name, const std::string& text) {
    // The unnamed stream closes at the end of this statement, so the file is complete before its
    // path is handed out. Binary mode keeps "\r\n" as given.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    return dir_ + "/" + name;
  }
  // Full path of the section, for tests that write to the store directly; CQBSettings itself
  // passes only the last part.
  static constexpr const char* kSection = "Software\\Orvane Software\\OV Fenwray\\QBSettings";
  std::string dir_;
  suite_testing::ScopedEnv env_;
};

// Counts the runs of AcceptWithChanges. TearDown does not reset it, so a test using that presenter
// must set it back to 0, as DialogModelChecksAndApplies expects exactly 1.
int g_calls = 0;
int AcceptWithChanges(CQBSettingsDialogModel& m) {
  ++g_calls;
  m.angularUnit = 1;
  m.textHeight = "1.25";
  m.ptsOutFormat = "P,.2N,.2E,.2Z,D";
  m.layerName = "TOPO";
  return m.Validate() ? 1 : 0;
}
int AcceptUnchanged(CQBSettingsDialogModel&) { return 1; }

// Changes a field before cancelling, so that the test can see the change being dropped.
int Cancel(CQBSettingsDialogModel& m) {
  m.angularUnit = 4;
  return 0;
}

}  // namespace

TEST_F(Settings, DefaultsWithoutAStore) {
  CQBSettings s;
  EXPECT_EQ(CQBSettings::m_settings, &s);
  EXPECT_TRUE(s.LoadSettings()) << s.LastError();
  EXPECT_STREQ(s.GetPtsInFormat(), "P,N,E,Z,16D");
  EXPECT_STREQ(s.GetPtsOutFormat(), "P,.3N,.3E,.3Z,16D");
  EXPECT_EQ(s.GetUndefinedElevation(), 0.0);
  EXPECT_EQ(s.GetTextHeight(), 5.0);
  EXPECT_EQ(s.GetTextVerticalSpacing(), 2.5);
  EXPECT_EQ(s.GetAngularUnit(), 2);
  EXPECT_EQ(s.GetLinearUnit(), 1);
  EXPECT_EQ(s.GetActivityLabelSeparator(), 5);
  EXPECT_EQ(s.GetUDSFileInitFlag(), 1);
  EXPECT_STREQ(s.GetLayerName(), "0");
  CQBSettingsDialogModel m(s.Values());
  EXPECT_EQ(m.undefinedElevation, "0.00");
  EXPECT_EQ(m.textHeight, "5.00");
  EXPECT_EQ(m.textVerticalSpacing, "2.50");
  {
    // The second object must neither take over m_settings when made nor clear it when it is
    // destroyed at the end of this block.
    CQBSettings second;
    EXPECT_EQ(CQBSettings::m_settings, &s);
  }
  EXPECT_EQ(CQBSettings::m_settings, &s);
}

TEST_F(Settings, SavedValuesLoadBack) {
  {
    CQBSettings s;
    QBSettingsValues v = s.Values();
    // The values set from here on differ from their defaults, so one that did not reach the store
    // would be noticed after loading.
    v.angularUnit = 3;
    v.linearUnit = 2;
    v.pressureUnit = 3;
    v.tempUnit = 2;
    v.stationFormatIndex = 3;
    v.ptsInFormat = "P,E,N,Z,D";
    v.undefinedElevation = -9999.5;
    // 0.1 has no exact binary form; the exact comparison after loading shows that the stored text
    // reads back as the same double.
    v.textHeight = 0.1;
    v.activityLabelSeparator = 0;
    v.convertToPcodes = 1;
    v.binaryDxf = 1;
    // The byte 0xFC is not valid UTF-8 here, so this also checks that the store returns the bytes
    // of a text unchanged.
    v.layerName = "M\xfcHLE";
    s.SetValues(v);
    ASSERT_TRUE(s.SaveSettings()) << s.LastError();
  }
  CQBSettings s;
  ASSERT_TRUE(s.LoadSettings()) << s.LastError();
  EXPECT_EQ(s.GetAngularUnit(), 3);
  EXPECT_EQ(s.GetLinearUnit(), 2);
  EXPECT_EQ(s.GetPressureUnit(), 3);
  EXPECT_EQ(s.GetTempUnit(), 2);
  EXPECT_EQ(s.GetStationFormatIndex(), 3);
  EXPECT_STREQ(s.GetPtsInFormat(), "P,E,N,Z,D");
  EXPECT_EQ(s.GetUndefinedElevation(), -9999.5);
  EXPECT_EQ(s.GetTextHeight(), 0.1);
  EXPECT_EQ(s.GetActivityLabelSeparator(), 0);
  EXPECT_EQ(s.IsConvertToPcodes(), 1);
  EXPECT_EQ(s.IsCreateBinDXFFile(), 1);
  EXPECT_STREQ(s.GetLayerName(), "M\xfcHLE");
}

TEST_F(Settings, UnusableStoredValuesKeepTheirDefaults) {
  auto& reg = platform::RegistryStore::Current();
  ASSERT_TRUE(reg.SetNumber(kSection, "AngularUnit", 9));
  ASSERT_TRUE(reg.SetNumber(kSection, "LinearUnit", 2));
  ASSERT_TRUE(reg.SetString(kSection, "TextHeight", "tall"));
  ASSERT_TRUE(reg.SetString(kSection, "PtsOutFormat", "P,Q"));
  CQBSettings s;
  // The load answers false, yet the usable LinearUnit is still taken; only the three bad entries
  // fall back to defaults.
  EXPECT_FALSE(s.LoadSettings());
  EXPECT_EQ(s.GetAngularUnit(), 2);
  EXPECT_EQ(s.GetLinearUnit(), 2);
  EXPECT_EQ(s.GetTextHeight(), 5.0);
  EXPECT_STREQ(s.GetPtsOutFormat(), "P,.3N,.3E,.3Z,16D");
  // The names appear in the order of reading: whole numbers, decimal numbers, then the formats.
  EXPECT_NE(s.LastError().find("AngularUnit TextHeight PtsOutFormat"), std::string::npos) << s.LastError();
}

TEST_F(Settings, LabelTable) {
  CQBSettings s;
  EXPECT_EQ(s.LabelTextOf(5, 1), "Point no.");
  EXPECT_EQ(s.LabelTextOf(5, 2), "Point number");
  EXPECT_EQ(s.LabelTextOf(99, 1), "");
  EXPECT_EQ(s.LabelTextOf(-1, 1), "");
  ASSERT_GT(s.GetLblElementCount(), 30);
  bool has343 = false;
  for (int i = 0; i < s.GetLblElementCount(); ++i) {
    const CLblElement e = s.GetLblElement(i);
    // The two mask bits that GetLblElement sets, for name and description, make 3 together.
    EXPECT_EQ(e.mask, 3);
    // Fails if the element's fixed-size field cut the name, or if a label stood in the table twice
    // with different names, because LabelTextOf answers the first.
    EXPECT_EQ(s.LabelTextOf(e.label, 1), e.name);
    EXPECT_LT(std::strlen(e.name), sizeof e.name);
    has343 = has343 || e.label == 343;
  }
  EXPECT_FALSE(has343);  // the insert-label list adds "343 - UDS file" itself
  // One past the last index must give an empty element.
  EXPECT_EQ(s.GetLblElement(s.GetLblElementCount()).mask, 0);

  struct Case {
    int label, type;
  };
  // 57 is not in the label table and still has a type, as GetDataType does not consult that table.
  // 339 and 80 lie on the edges of their ranges.
  for (const Case c : {Case{3, 2}, Case{7, 2}, Case{37, 2}, Case{339, 2}, Case{80, 2}, Case{5, 1}, Case{4, 1},
                       Case{61, 1}, Case{23, 1}, Case{79, 0}, Case{57, 0}, Case{-1, 1}, Case{-999, 1}}) {
    EXPECT_EQ(s.GetDataType(c.label), c.type) << c.label;
  }
}

TEST_F(Settings, ActivityCodes) {
  CQBSettings s;
  char out[8];
  // Listed again here, so that a reordered table in the class fails the test; the round trip alone
  // would still succeed.
  const char* letters[] = {"OS", "BS", "FS", "SS", "SR", "SI", "UE", "EC", "ST", "CC", "PR"};
  for (int code = 0; code <= 10; ++code) {
    ASSERT_TRUE(s.Activity_NumericToAlpha(code, sizeof out, out));
    EXPECT_STREQ(out, letters[code]);
    int back = -1;
    s.Activity_AlphaToNumeric(out, &back);
    EXPECT_EQ(back, code);
  }
  EXPECT_FALSE(s.Activity_NumericToAlpha(11, sizeof out, out));
  EXPECT_FALSE(s.Activity_NumericToAlpha(-1, sizeof out, out));
  EXPECT_FALSE(s.Activity_NumericToAlpha(99, sizeof out, out));
  // After the loop the buffer held "PR"; the failed calls must have emptied it.
  EXPECT_STREQ(out, "");
  struct Case {
    const char* letters;
    int code;
  };
  for (const Case c : {Case{"RO", 1}, Case{"BM", 7}, Case{"fs", -1}, Case{" FS", -1}, Case{"O", -1}, Case{"", -1}}) {
    // No activity has the code -1, so finding it again shows that unknown letters left the
    // variable alone.
    int code = -1;
    s.Activity_AlphaToNumeric(c.letters, &code);
    EXPECT_EQ(code, c.code) << c.letters;
  }
  char small[2];
  EXPECT_TRUE(s.Activity_NumericToAlpha(2, sizeof small, small));
  EXPECT_STREQ(small, "F");  // cut to fit
}

TEST_F(Settings, PointCodesFromTheNamedList) {
  // One entry with both texts, one with only a description and one with a number alone.
  const std::string pco = Write("codes.pco", "1,TREE,Deciduous tree\r\n2,,Fire hydrant\r\n3\r\n");
  CQBSettings s;
  QBSettingsValues v = s.Values();
  v.pcodeFile = pco;
  // Setting the values is enough to read the list; nothing has been saved at this point.
  s.SetValues(v);
  char out[128];
  EXPECT_TRUE(s.Pcode_RenderAsText("1", sizeof out, out));
  EXPECT_STREQ(out, "TREE");
  EXPECT_TRUE(s.Pcode_RenderAsText(" 2 ", sizeof out, out));
  EXPECT_STREQ(out, "Fire hydrant");
  EXPECT_FALSE(s.Pcode_RenderAsText("3", sizeof out, out));  // no text
  EXPECT_STREQ(out, "3");
  EXPECT_FALSE(s.Pcode_RenderAsText("WALL", sizeof out, out));
  EXPECT_STREQ(out, "WALL");
  // Room for two letters and the terminator; the cut text still counts as a known code.
  char tiny[3];
  EXPECT_TRUE(s.Pcode_RenderAsText("1", sizeof tiny, tiny));
  EXPECT_STREQ(tiny, "TR");

  // What is saved is the name of the list, not its codes, so the next object reads the file again.
  ASSERT_TRUE(s.SaveSettings());
  CQBSettings loaded;
  EXPECT_TRUE(loaded.LoadSettings()) << loaded.LastError();
  EXPECT_TRUE(loaded.Pcode_RenderAsText("1", sizeof out, out));

  v.pcodeFile = dir_ + "/missing.pco";
  s.SetValues(v);
  ASSERT_TRUE(s.SaveSettings());
  CQBSettings missing;
  // The stored settings themselves are usable; the missing list alone makes the load answer false.
  EXPECT_FALSE(missing.LoadSettings());
  EXPECT_NE(missing.LastError().find("point codes"), std::string::npos);
  EXPECT_FALSE(missing.Pcode_RenderAsText("1", sizeof out, out));
}

TEST_F(Settings, OkWithNothingChangedWritesNothing) {
  CQBSettings s;
  ASSERT_TRUE(s.SaveSettings()) << s.LastError();
  // Every rewrite of the store puts a new file in place: its inode and time tell (a freed
  // inode number may come back, so a change is told by the content).
  const std::string store = dir_ + "/registry";
  const auto stamp = [&store] {
    struct stat st {};
    EXPECT_EQ(::stat(store.c_str(), &st), 0);
    return std::make_tuple(st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  };
  const auto saved = stamp();
  const std::string before = suite_testing::ReadText(store);
  // The defaults survive the dialog's two-decimal texts (2.5 becomes "2.50" and then 2.5 again),
  // so the values handed back equal the saved ones.
  CQBSettings::SetDialogPresenter(&AcceptUnchanged);
  EXPECT_TRUE(s.EditSettings());
  // EditSettings calls SaveSettings all the same, so it is the store that must leave its file
  // alone when the values are equal.
  EXPECT_EQ(stamp(), saved);
  CQBSettings::SetDialogPresenter(&AcceptWithChanges);
  EXPECT_TRUE(s.EditSettings());
  EXPECT_NE(suite_testing::ReadText(store), before);
  CQBSettings::SetDialogPresenter(nullptr);
  g_calls = 0;
}

TEST_F(Settings, DialogModelChecksAndApplies) {
  CQBSettings s;
  EXPECT_FALSE(s.EditSettings());  // no dialog installed
  CQBSettings::SetDialogPresenter(&Cancel);
  EXPECT_FALSE(s.EditSettings());
  EXPECT_EQ(s.GetAngularUnit(), 2);
  CQBSettings::SetDialogPresenter(&AcceptWithChanges);
  EXPECT_TRUE(s.EditSettings());
  // Cancel does not count its calls, so only the accepted dialog shows here.
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(s.GetAngularUnit(), 1);
  EXPECT_EQ(s.GetTextHeight(), 1.25);
  EXPECT_STREQ(s.GetLayerName(), "TOPO");
  CQBSettings loaded;
  loaded.LoadSettings();
  EXPECT_STREQ(loaded.GetPtsOutFormat(), "P,.2N,.2E,.2Z,D");  // saved

  struct Case {
    // The lambdas below capture nothing, which lets them convert to this plain function pointer.
    void (*change)(CQBSettingsDialogModel&);
    const char* field;
  };
  const Case cases[] = {
      {[](CQBSettingsDialogModel& m) { m.angularUnit = 5; }, "angularUnit"},
      {[](CQBSettingsDialogModel& m) { m.linearUnit = 0; }, "linearUnit"},
      {[](CQBSettingsDialogModel& m) { m.stationFormatIndex = 4; }, "stationFormatIndex"},
      {[](CQBSettingsDialogModel& m) { m.ptsInFormat = "P,P"; }, "ptsInFormat"},
      {[](CQBSettingsDialogModel& m) { m.ptsOutFormat = ""; }, "ptsOutFormat"},
      {[](CQBSettingsDialogModel& m) { m.undefinedElevation = "low"; }, "undefinedElevation"},
      {[](CQBSettingsDialogModel& m) { m.textHeight = "0"; }, "textHeight"},
      {[](CQBSettingsDialogModel& m) { m.textVerticalSpacing = "-1"; }, "textVerticalSpacing"},
      {[](CQBSettingsDialogModel& m) { m.activityLabelSeparator = "5a"; }, "activityLabelSeparator"},
      {[](CQBSettingsDialogModel& m) { m.layerName = ""; }, "layerName"},
      {[](CQBSettingsDialogModel& m) { m.layerName = "A\tB"; }, "layerName"},
  };
  for (const Case& c : cases) {
    CQBSettingsDialogModel m(s.Values());
    // Each case begins with a model that passes, so the single change after it must be what makes
    // the next check fail.
    ASSERT_TRUE(m.Validate());
    c.change(m);
    EXPECT_FALSE(m.Validate()) << c.field;
    EXPECT_EQ(m.Field(), c.field);
    EXPECT_FALSE(m.Message().empty());
  }
  CQBSettingsDialogModel m(s.Values());
  // Blanks around a number are accepted, and Values answers the number without them.
  m.undefinedElevation = " -12.5 ";
  m.activityLabelSeparator = "62";
  ASSERT_TRUE(m.Validate()) << m.Message();
  EXPECT_EQ(m.Values().undefinedElevation, -12.5);
  EXPECT_EQ(m.Values().activityLabelSeparator, 62);
}
