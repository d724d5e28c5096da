/*
 * Drives the pages of the conversion wizard without a window: the output files, the settings with
 * their area file, and the corrections. The tests call the handlers a dialog would call, then
 * check the page's state, the wizard buttons, the recorded messages and the stored profile values.
 * Message boxes are answered from a script and file dialogs from a list of prepared answers.
 * Several tests build a second page object or read the profile directly to see what was really
 * stored.
 */
#include <gtest/gtest.h>
#include <obrin/convert_pages.h>
#include <platform/file_dialogs.h>
#include <platform/messages.h>
#include <platform/registry.h>

#include <string>
#include <vector>

#include "rawdata_fixture.h"

namespace {

using platform::MessageResult;

// The sink is declared before the object that installs it, so it is still alive when that object
// is destroyed.
class Pages : public ::testing::Test {
 protected:
  std::string Reg(const char* section, const char* name) {
    return platform::GetAppProfileString(section, name, "<none>");
  }
  int RegInt(const char* section, const char* name) { return platform::GetAppProfileInt(section, name, -1); }

  TempFolder folder_;
  platform::RecordingMessageSink messages_;
  platform::ScopedMessageSink scopedSink_{messages_};
};

// ---- Files page

class FilesPage : public Pages {
 protected:
  // The page starts with default names and nothing checked. The replaced chooser records each
  // request and hands out the prepared answers from the front; once they run out, it answers as a
  // cancelled dialog does, with no name.
  void SetUp() override {
    files_.SetWizardButtonsSink([this](int buttons) { buttons_.push_back(buttons); });
    files_.SetFileChooser([this](const FileChoice& choice) {
      choices_.push_back(choice);
      std::optional<std::string> answer;
      if (!answers_.empty()) {
        answer = answers_.front();
        answers_.erase(answers_.begin());
      }
      return answer;
    });
    files_.SetDefaultNames(folder_.Path("job.raw"));
  }
  std::vector<std::string> LineTexts() const {
    std::vector<std::string> texts;
    for (const auto& line : files_.Lines()) texts.push_back(line.text);
    return texts;
  }

  CRawConvertFiles files_;
  std::vector<int> buttons_;
  std::vector<FileChoice> choices_;
  std::vector<std::optional<std::string>> answers_;
};

// Only the last extension is replaced, so job.v2.raw becomes job.v2.pts. A path without a usable
// extension gives an empty name and not a guessed one.
TEST(FilesPageNames, DefaultNamesFromTheDocumentPath) {
  struct Case {
    const char* path;
    const char* pts;  // the others follow the same rule
  } cases[] = {
      {"/data/job.raw", "/data/job.pts"},
      {"/data/job.v2.raw", "/data/job.v2.pts"},
      {"/data/job", ""},      // no extension
      {".raw", ""},           // the last '.' is the first character
      {"/data.d/job", ""},    // a '.' of a folder is no extension
      {"", ""},
  };
  for (const Case& c : cases) {
    CRawConvertFiles files;
    files.SetDefaultNames(c.path);
    EXPECT_EQ(files.GetFileName(kOutputPts), c.pts) << c.path;
  }
  CRawConvertFiles files;
  files.SetDefaultNames("/data/job.raw");
  EXPECT_EQ(files.GetFileName(kOutputXyz), "/data/job.xyz");
  EXPECT_EQ(files.GetFileName(kOutputFbk), "/data/job.fbk");
  EXPECT_EQ(files.GetFileName(kOutputDxf), "/data/job.dxf");
  EXPECT_EQ(files.GetFileName(kOutputPro), "/data/job.pro");

  // A file of an instrument: in the working folder, under its own name.
  const std::string folder = std::filesystem::current_path().string();
  // The device prefix is dropped and the current working folder takes its place, but the rule
  // about extensions still holds: DAY3 without one gives no name.
  CRawConvertFiles instrument;
  instrument.SetDefaultNames("COM2:\\DAY3.JOB");
  EXPECT_EQ(instrument.GetFileName(kOutputPts), folder + "/DAY3.pts");
  EXPECT_EQ(instrument.GetFileName(kOutputPro), folder + "/DAY3.pro");
  CRawConvertFiles noExtension;
  noExtension.SetDefaultNames("COM2:\\DAY3");
  EXPECT_EQ(noExtension.GetFileName(kOutputPts), "");
}

TEST_F(FilesPage, PreselectedOutputsAskInTheirOrder) {
  // Each output file has to exist beforehand, since the page asks about replacing only when there
  // is something to replace.
  for (int type = 0; type < kOutputTypes; ++type) WriteFile(files_.GetFileName(type), "x");
  files_.SetOutputTypes(1, 1, 1, 1, 1);
  // The answers are used in the order of the questions: pts, dxf, fbk, xyz, pro. The third one,
  // Cancel, therefore falls on fbk.
  messages_.Script({MessageResult::Yes, MessageResult::Yes, MessageResult::Cancel, MessageResult::Yes,
                    MessageResult::Yes});
  files_.OnInitDialog();
  const std::string base = folder_.Path("job");
  EXPECT_EQ(messages_.Texts(), (std::vector<std::string>{
                                   base + ".pts already exists.\nDo you want to replace it?",
                                   base + ".dxf already exists.\nDo you want to replace it?",
                                   base + ".fbk already exists.\nDo you want to replace it?",
                                   base + ".xyz already exists.\nDo you want to replace it?",
                                   base + ".pro already exists.\nDo you want to replace it?"}));
  EXPECT_EQ(messages_.Boxes()[0].buttons, platform::MessageButtons::YesNoCancel);
  EXPECT_EQ(LineTexts(), (std::vector<std::string>{base + ".pts", base + ".dxf", base + ".xyz", base + ".pro"}));
  EXPECT_EQ(files_.IsOutput(kOutputFbk), 0);  // Cancel unchecked it
  // Four lines remain after the Cancel, so index 3 is the last of them, the pro file.
  EXPECT_EQ(files_.GetSelection(), 3);
  EXPECT_EQ(buttons_.back(), kWizardNext);
}

TEST_F(FilesPage, NoChoosesAnotherNameAndCancellingThatUnchecks) {
  WriteFile(files_.GetFileName(kOutputPts), "x");
  messages_.Script({MessageResult::No, MessageResult::No});
  // No answer at all stands for a cancelled dialog, so the first attempt leaves pts unchecked and
  // the second gives it a new name.
  answers_ = {std::nullopt, folder_.Path("other.pts")};

  files_.OnCheckOutput(kOutputPts, true);  // No, then the dialog is cancelled
  EXPECT_EQ(files_.IsOutput(kOutputPts), 0);
  EXPECT_TRUE(files_.Lines().empty());
  ASSERT_EQ(choices_.size(), 1u);
  EXPECT_FALSE(choices_[0].open);
  EXPECT_EQ(choices_[0].defaultExtension, "pts");
  EXPECT_EQ(choices_[0].initialName, folder_.Path("job.pts"));
  EXPECT_EQ(choices_[0].flags, platform::kHideReadOnly | platform::kOverwritePrompt);
  EXPECT_EQ(choices_[0].filter, "ASCII Points files (*.pts)|*.pts||");
  EXPECT_EQ(buttons_.back(), 0);  // nothing chosen: no way forward

  // The cancelled attempt left the name at job.pts, which still exists, so the question comes
  // again and uses up the second No.
  files_.OnCheckOutput(kOutputPts, true);  // No, then another name
  EXPECT_EQ(files_.IsOutput(kOutputPts), 1);
  EXPECT_EQ(files_.GetFileName(kOutputPts), folder_.Path("other.pts"));
  EXPECT_EQ(LineTexts(), std::vector<std::string>{folder_.Path("other.pts")});
  EXPECT_EQ(buttons_.back(), kWizardNext);
}

TEST_F(FilesPage, CheckingAndUncheckingKeepTheListAndButtons) {
  // The lines keep the order in which the outputs were checked, not the order of the output types:
  // xyz stands before dxf here.
  files_.OnCheckOutput(kOutputXyz, true);  // no file yet: no question
  files_.OnCheckOutput(kOutputDxf, true);
  EXPECT_TRUE(messages_.Boxes().empty());
  EXPECT_EQ(LineTexts(), (std::vector<std::string>{folder_.Path("job.xyz"), folder_.Path("job.dxf")}));
  files_.SetSelection(0);
  // The removed line is the one below the selection, so the selected index stays at 0.
  files_.OnCheckOutput(kOutputDxf, false);
  EXPECT_EQ(LineTexts(), std::vector<std::string>{folder_.Path("job.xyz")});
  EXPECT_EQ(files_.GetSelection(), 0);
  EXPECT_EQ(buttons_.back(), kWizardNext);
  files_.OnCheckOutput(kOutputXyz, false);
  EXPECT_EQ(buttons_.back(), 0);
  // With the last line gone the selection is -1, and ChangeFileName returns 0 without opening the
  // chooser.
  EXPECT_EQ(files_.GetSelection(), -1);
  EXPECT_EQ(files_.ChangeFileName(), 0);  // nothing selected
  EXPECT_TRUE(choices_.empty());
}

TEST_F(FilesPage, ChangeFileNameOfTheSelectedLine) {
  files_.OnCheckOutput(kOutputFbk, true);
  files_.OnCheckOutput(kOutputPro, true);
  files_.SetSelection(0);
  answers_ = {folder_.Path("field.fbk")};
  EXPECT_EQ(files_.ChangeFileName(), 1);
  EXPECT_EQ(choices_.at(0).filter, "Softdesk Fieldbook files (*.fbk)|*.fbk||");
  EXPECT_EQ(LineTexts(), (std::vector<std::string>{folder_.Path("job.pro"), folder_.Path("field.fbk")}));
  EXPECT_EQ(files_.GetSelection(), 1);
  EXPECT_EQ(files_.GetFileName(kOutputFbk), folder_.Path("field.fbk"));
}

// No chooser is set on this page object, so the request has to reach the platform's own dialogs,
// which are scripted here.
TEST_F(FilesPage, ThePlatformDialogsByDefault) {
  CRawConvertFiles files;
  files.SetDefaultNames(folder_.Path("job.raw"));
  platform::ScriptedFileDialogs dialogs;
  platform::ScopedFileDialogs scoped(dialogs);
  dialogs.Script({platform::FileDialogAnswer::Chosen(folder_.Path("b.dxf"), "b.dxf")});
  files.OnCheckOutput(kOutputDxf, true);
  // No line was selected by hand; the call works because checking the output also selected its
  // line.
  EXPECT_EQ(files.ChangeFileName(), 1);
  const auto requests = dialogs.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].kind, platform::FileDialogKind::Save);
  // The page's filter string, with its parts separated by bars, arrives as a separate text and
  // pattern. The initial folder is taken from the path of the current name.
  EXPECT_EQ(requests[0].filterText, "Autodesk DXF files (*.dxf)");
  EXPECT_EQ(requests[0].filterPattern, "*.dxf");
  EXPECT_EQ(requests[0].initialFolder, folder_.Dir());
  EXPECT_EQ(files.GetFileName(kOutputDxf), folder_.Path("b.dxf"));
}

// ---- Settings page

TEST_F(Pages, SettingsModesAndToggles) {
  {
    // The inner block ends this object's life, so the second page object further down can only
    // know what was stored.
    CRawConvertSettings settings;  // nothing stored: both on
    EXPECT_EQ(settings.IsVerifyStations(), 1);
    EXPECT_EQ(settings.IsUsePrevTargetHeight(), 1);
    std::vector<int> buttons;
    settings.SetWizardButtonsSink([&](int b) { buttons.push_back(b); });
    // Mode 2 is chosen first so that opening the page has something to override. The page goes to
    // mode 0, but the stored value stays 2, so opening it writes nothing back.
    settings.OnMode(2);
    settings.OnInitDialog();  // opens on mode 0 whatever came before
    EXPECT_EQ(settings.GetCalcMode(), 0);
    EXPECT_TRUE(settings.IsRecalcWhenever());
    EXPECT_EQ(RegInt("RawConvSetting", "Raw2xyzRecalc"), 2);
    settings.OnMode(1);
    EXPECT_EQ(RegInt("RawConvSetting", "Raw2xyzRecalc"), 1);
    settings.OnMode(2);
    EXPECT_EQ(RegInt("RawConvSetting", "Raw2xyzRecalc"), 2);
    // One entry for each of the four calls: mode 2 ends the wizard with Finish, while modes 0 and
    // 1 lead on to a further page with Next.
    EXPECT_EQ(buttons, (std::vector<int>{kWizardBack | kWizardFinish, kWizardBack | kWizardNext,
                                         kWizardBack | kWizardNext, kWizardBack | kWizardFinish}));
    settings.OnVerifyStations(false);
    EXPECT_EQ(RegInt("RawConvSetting", "VerifyStations"), 0);
    settings.OnUsePrevTargetHeight(false);
    EXPECT_EQ(RegInt("RawConvSetting", "UsePrevTargetHeight"), 0);
    settings.OnVerifyStations(true);
    EXPECT_EQ(RegInt("RawConvSetting", "VerifyStations"), 1);
  }
  // A new page reads back the last stored values: verification was turned off and on again, the
  // previous target height only off.
  CRawConvertSettings again;
  EXPECT_EQ(again.IsVerifyStations(), 1);
  EXPECT_EQ(again.IsUsePrevTargetHeight(), 0);
}

TEST_F(Pages, SettingsAreaFileOfTheDocument) {
  CRawConvertSettings settings;
  // The area file is looked for when the document path is set, and it is taken only if it exists.
  // That is why the path is set again after job.are has been written.
  settings.SetDocPath(folder_.Path("job.raw"));  // no job.are
  EXPECT_EQ(settings.GetAreaFileName(), "");
  WriteFile(folder_.Path("job.are"), "5=1\r\n");
  settings.SetDocPath(folder_.Path("job.raw"));
  EXPECT_EQ(settings.GetAreaFileName(), folder_.Path("job.are"));
  settings.SetDocPath("");  // changes nothing
  EXPECT_EQ(settings.GetDocPath(), folder_.Path("job.raw"));
  EXPECT_EQ(settings.AreaFileText(), "");  // shown only while an area file is used
  EXPECT_FALSE(settings.IsBrowseEnabled());
  settings.OnUseAreaFile(true);
  EXPECT_EQ(settings.AreaFileText(), folder_.Path("job.are"));
  EXPECT_TRUE(settings.IsBrowseEnabled());

  CRawConvertSettings bare;
  bare.SetDocPath(folder_.Path("job"));  // no extension: no area file
  EXPECT_EQ(bare.GetAreaFileName(), "");
  // Asking for the dialog's data also changes the page: an empty name becomes the pattern "*.are",
  // which the next check sees. The folder still comes from the document path, although that path
  // has no extension.
  const FileChoice choice = bare.BrowseChoice();
  EXPECT_EQ(bare.GetAreaFileName(), "*.are");
  EXPECT_TRUE(choice.open);
  EXPECT_EQ(choice.initialName, "*.are");
  EXPECT_EQ(choice.defaultExtension, "are");
  EXPECT_EQ(choice.flags, platform::kFileMustExist | platform::kHideReadOnly);
  EXPECT_EQ(choice.filter, "Area files (*.are)|*.are||");
  EXPECT_EQ(choice.initialFolder, folder_.Dir());
}

TEST_F(Pages, SettingsReadTheAreaFilePoints) {
  // Labels 5, 2 and 62 each start a new point and are all stored under label 5. Of the other
  // labels only 37, 38 and 39 are kept, so 4, 1 and 63 vanish from point C.
  WriteFile(folder_.Path("pts.are"), CrLf({";points", "5=A", "37=100.0", "38=200.0", "39=10.0",
                                           "2=B", "37=1", "38=2",
                                           "5=A", "37=300.0", "38=400.0",  // a later A wins
                                           "62=C", "4=code", "1=x", "63=y", "37=7", "38=8", "39=9",
                                           "5=", "37=5"}));  // no name: not stored
  CRawConvertSettings settings;
  settings.OnUseAreaFile(true);
  settings.SetAreaFileName(folder_.Path("pts.are"));
  ASSERT_TRUE(settings.OnWizardNext());
  ASSERT_EQ(settings.m_areaPoints.size(), 3u);
  const RawActivity& a = settings.m_areaPoints.at("A");
  // The later A replaces the earlier one as a whole: its missing 39 is not filled from the first
  // A's 10.0.
  EXPECT_EQ(a.labels, (std::map<int, std::string>{{5, "A"}, {37, "300.0"}, {38, "400.0"}}));
  EXPECT_EQ(settings.m_areaPoints.at("B").labels, (std::map<int, std::string>{{5, "B"}, {37, "1"}, {38, "2"}}));
  EXPECT_EQ(settings.m_areaPoints.at("C").labels,
            (std::map<int, std::string>{{5, "C"}, {37, "7"}, {38, "8"}, {39, "9"}}));
  EXPECT_TRUE(messages_.Boxes().empty());

  // Points read earlier must not stay behind once the area file is switched off, or later steps
  // could still find them.
  settings.OnUseAreaFile(false);  // without an area file the table is emptied
  EXPECT_TRUE(settings.OnWizardNext());
  EXPECT_TRUE(settings.m_areaPoints.empty());
}

// The message names the file and what was wrong: the system's reason for a file that cannot be
// read, the line and what the reader expected for a damaged one (whose name was right).
TEST_F(Pages, SettingsKeepThePageForABadAreaFile) {
  const std::string noFile = "Open file failed!\nPlease verify the correct file name was given.";
  WriteFile(folder_.Path("bad.are"), "5=A\r\nnot a line\r\n");
  const std::pair<std::string, std::string> cases[] = {
      {"", noFile},
      {folder_.Path("missing.are"),
       noFile + "\ncannot open " + folder_.Path("missing.are") + ": No such file or directory"},
      {folder_.Path("bad.are"),
       "Open file failed!\n" + folder_.Path("bad.are") + ", line 2: not a label=value line"},
  };
  for (const auto &[name, text] : cases) {
    messages_.Clear();
    CRawConvertSettings settings;
    settings.OnUseAreaFile(true);
    settings.SetAreaFileName(name);
    // A false result keeps the wizard on the page.
    EXPECT_FALSE(settings.OnWizardNext()) << name;
    EXPECT_EQ(messages_.Texts(), std::vector<std::string>{text});
  }
}

// ---- Corrections page

TEST_F(Pages, CorrectionsDefaultsWrittenInTheirFormats) {
  CRawConvertCorrections corrections;
  corrections.OnInitDialog();
  // The edits show the shortest form of a number, while the stored texts below have fixed
  // decimals: six for the earth radius and the parts per million, ten for the others.
  EXPECT_EQ(corrections.EditText(CRawConvertCorrections::kEarthRadius), "6372");
  EXPECT_EQ(corrections.EditText(CRawConvertCorrections::kRefraction), "0.142");
  EXPECT_EQ(corrections.EditText(CRawConvertCorrections::kScaleFactor), "1");
  ASSERT_TRUE(corrections.OnWizardNext());
  const char* section = "QuenbySettings\\CorrFactors";
  EXPECT_EQ(Reg(section, "EarthCurvCorrection"), "6372.000000");
  EXPECT_EQ(Reg(section, "RefractionConst"), "0.1420000000");
  EXPECT_EQ(Reg(section, "ScaleFactorInput"), "1.0000000000");
  EXPECT_EQ(Reg(section, "PrismConst"), "0.0000000000");
  EXPECT_EQ(Reg(section, "MiscOffset"), "0.0000000000");
  EXPECT_EQ(Reg(section, "PartsPerMillion"), "0.000000");
  // The flags must have been written as 0; a flag left out would read as -1 through RegInt.
  for (const char* flag : {"ApplyCurvCorrection", "ScaleFactor", "ScaleFactorSource", "ApplyPrismCorrection",
                           "ApplyOffsetCorrection", "ApplyAtmosCorrection"})
    EXPECT_EQ(RegInt(section, flag), 0) << flag;
  // The section is the key CorrFactors below QuenbySettings.
  EXPECT_TRUE(platform::RegistryStore::Current().KeyExists(platform::AppRegistryKey("QuenbySettings\\CorrFactors")));
}

TEST_F(Pages, CorrectionsReadEnableAndWrite) {
  const char* section = "QuenbySettings\\CorrFactors";
  // The values are stored before the page is made. Refraction is left out on purpose, so the page
  // has to fall back to 0.142 for it.
  platform::WriteAppProfileInt(section, "ApplyCurvCorrection", 1);
  platform::WriteAppProfileString(section, "EarthCurvCorrection", "6378.137");
  platform::WriteAppProfileInt(section, "ScaleFactor", 1);
  platform::WriteAppProfileInt(section, "ScaleFactorSource", 1);
  platform::WriteAppProfileString(section, "ScaleFactorInput", "0.9996");
  platform::WriteAppProfileInt(section, "ApplyAtmosCorrection", 1);
  platform::WriteAppProfileString(section, "PartsPerMillion", "12.5");
  CRawConvertCorrections c;
  c.OnInitDialog();
  EXPECT_EQ(c.Values().earthRadius, 6378.137);
  EXPECT_EQ(c.Values().refraction, 0.142);
  EXPECT_EQ(c.EditText(CRawConvertCorrections::kScaleFactor), "0.9996");
  // Which controls are enabled follows the flags just stored: curvature, scale factor and
  // atmosphere are on, while prism and offset are off.
  EXPECT_TRUE(c.IsEnabled(1108));
  EXPECT_TRUE(c.IsEnabled(1109));
  EXPECT_TRUE(c.IsEnabled(1110));
  EXPECT_FALSE(c.IsEnabled(1111));
  EXPECT_FALSE(c.IsEnabled(1112));
  EXPECT_TRUE(c.IsEnabled(1025));
  EXPECT_TRUE(c.IsEnabled(1107));
  EXPECT_FALSE(c.IsEnabled(1113));  // from file: no user input
  // Mode 1 takes the factor from the file and mode 0 from the user's input. Mode 2 means no factor
  // is applied, whatever the source says.
  EXPECT_EQ(c.GetScaleFactorMode(), 1);
  c.SetScaleFactorSource(0);
  EXPECT_TRUE(c.IsEnabled(1113));
  EXPECT_EQ(c.GetScaleFactorMode(), 0);
  c.SetApplyScaleFactor(false);
  EXPECT_FALSE(c.IsEnabled(1113));
  EXPECT_FALSE(c.IsEnabled(1025));
  EXPECT_EQ(c.GetScaleFactorMode(), 2);

  c.SetApplyPrism(true);
  // Blanks around a number are accepted, so this is stored as -30.0000000000.
  c.SetEditText(CRawConvertCorrections::kPrismConstant, " -30 ");
  c.SetEditText(CRawConvertCorrections::kRefraction, "0.13");
  ASSERT_TRUE(c.OnWizardNext());
  EXPECT_EQ(Reg(section, "EarthCurvCorrection"), "6378.137000");
  EXPECT_EQ(Reg(section, "RefractionConst"), "0.1300000000");
  EXPECT_EQ(Reg(section, "PrismConst"), "-30.0000000000");
  EXPECT_EQ(Reg(section, "PartsPerMillion"), "12.500000");
  EXPECT_EQ(Reg(section, "ScaleFactorInput"), "0.9996000000");
  EXPECT_EQ(RegInt(section, "ApplyPrismCorrection"), 1);
  // Switching the scale factor off stores the flag as 0 but keeps the number, so 0.9996 is still
  // written above.
  EXPECT_EQ(RegInt(section, "ScaleFactor"), 0);
  EXPECT_EQ(RegInt(section, "ScaleFactorSource"), 0);
  EXPECT_EQ(c.Values().prismConstant, -30.0);
}

TEST_F(Pages, CorrectionsRefuseAnEditWithoutANumber) {
  CRawConvertCorrections c;
  c.OnInitDialog();
  // The text starts with a valid number, but the trailing letter makes the whole edit unreadable.
  c.SetEditText(CRawConvertCorrections::kOffset, "1.5m");
  EXPECT_FALSE(c.OnWizardNext());
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"Please enter a number."});
  // The radius edit was fine, yet it was not stored either: the edits are checked before anything
  // is written, so a refusal leaves no half-saved section.
  EXPECT_EQ(Reg("QuenbySettings\\CorrFactors", "EarthCurvCorrection"), "<none>");  // nothing written
}

}  // namespace
