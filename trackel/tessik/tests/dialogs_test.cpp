/*
 * Checks the open and save dialog functions of the TKL library against scripted answers, with no
 * real dialog shown. Each test installs a recorder for message boxes, and all but the last a
 * dialog script too; it then calls the C functions and looks at the return value, the caller's
 * buffers, the recorded requests and the boxes. A result of 1 goes with filled buffers. Cancelling
 * gives 0 in silence, while an error code or a buffer that is too small gives 0 and one box.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/file_dialogs.h"
#include "platform/messages.h"
#include "tessik.h"

namespace {

using platform::FileDialogAnswer;

// The order of the members matters: the two scoped installers refer to the objects above them, and
// as members are destroyed in reverse order, they are gone before what they refer to.
struct Dialogs {
  platform::ScriptedFileDialogs dialogs;
  platform::RecordingMessageSink sink;
  platform::ScopedFileDialogs installedDialogs{dialogs};
  platform::ScopedMessageSink installedSink{sink};
};

TEST(TklDialogs, OpenAndSaveAskForTheirTitlesFiltersAndFlags) {
  Dialogs d;
  // The answers are used up in order, one for each call: the first for open, the second for save.
  d.dialogs.Script({FileDialogAnswer::Chosen("/jobs/road.tkl", "road.tkl"),
                    FileDialogAnswer::Chosen("/jobs/new.tkl", "new.tkl")});
  int owner = 0;
  char path[260] = "unchanged";
  char title[64] = "";
  EXPECT_EQ(TklGetOpenFileName(&owner, path, sizeof path, title, sizeof title, "/jobs"), 1);
  EXPECT_STREQ(path, "/jobs/road.tkl");
  EXPECT_STREQ(title, "road.tkl");
  // The title buffer and the start folder may be null; the request then carries an empty folder.
  EXPECT_EQ(TklGetSaveFileName(nullptr, path, sizeof path, nullptr, 0, nullptr), 1);
  EXPECT_STREQ(path, "/jobs/new.tkl");

  const auto requests = d.dialogs.Requests();
  ASSERT_EQ(requests.size(), 2u);
  const platform::FileDialogRequest& open = requests[0];
  EXPECT_EQ(open.kind, platform::FileDialogKind::Open);
  EXPECT_EQ(open.owner, &owner);
  EXPECT_EQ(open.title, "Open a Velmora TKL File");
  EXPECT_EQ(open.filterText, "TKL files (*.tkl)");
  EXPECT_EQ(open.filterPattern, "*.tkl");
  EXPECT_EQ(open.defaultExtension, "tkl");
  EXPECT_EQ(open.flags, platform::kFileMustExist | platform::kPathMustExist | platform::kHideReadOnly);
  EXPECT_EQ(open.initialFolder, "/jobs");
  // The path buffer is input as well: its text on entry is offered as the file name. The save call
  // therefore offers "/jobs/road.tkl", left there by the open call.
  EXPECT_EQ(open.initialName, "unchanged");
  const platform::FileDialogRequest& save = requests[1];
  EXPECT_EQ(save.kind, platform::FileDialogKind::Save);
  EXPECT_EQ(save.title, "Save a Velmora TKL File");
  EXPECT_EQ(save.filterText, "*.tkl");
  EXPECT_EQ(save.filterPattern, "*.tkl");
  EXPECT_EQ(save.defaultExtension, "tkl");
  EXPECT_EQ(save.flags, platform::kOverwritePrompt | platform::kPathMustExist | platform::kHideReadOnly);
  EXPECT_EQ(save.initialFolder, "");
  EXPECT_EQ(save.initialName, "/jobs/road.tkl");
  EXPECT_TRUE(d.sink.Boxes().empty());
}

TEST(TklDialogs, CancelShowsNothingAndOtherCodesShowTheirTexts) {
  struct Case {
    unsigned long code;
    const char* text;
  };
  // Code 4 stands for the codes without a text of their own, which get a general message with the
  // number in it.
  const Case cases[] = {
      {2, "Failed during initialization.\nThis error often occurs when insufficient memory is available."},
      {9, "Unable to allocate memory for internal structures."},
      {12, "The RegisterWindowMessage function returned an error\nvalue when it was called by the common dialog box "
           "procedure."},
      {12289, "An attempt to subclass a list box failed\ndue to insufficient memory."},
      {12290, "A filename is invalid."},
      {4, "The dialog failed with error code 4."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Fresh recorders for every code, so that exactly one box can be expected each time.
    Dialogs d;
    d.dialogs.Script({FileDialogAnswer::Failed(c.code)});
    char path[64] = "unchanged";
    EXPECT_EQ(TklGetSaveFileName(nullptr, path, sizeof path, nullptr, 0, nullptr), 0);
    EXPECT_STREQ(path, "unchanged");
    const auto boxes = d.sink.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, "Error Opening TKL File");
    EXPECT_EQ(boxes[0].icon, platform::MessageIcon::Error);
    EXPECT_EQ(boxes[0].buttons, platform::MessageButtons::Ok);
  }
  Dialogs d;
  d.dialogs.Script({FileDialogAnswer::Cancelled()});
  char path[64] = "";
  EXPECT_EQ(TklGetOpenFileName(nullptr, path, sizeof path, nullptr, 0, nullptr), 0);
  EXPECT_TRUE(d.sink.Boxes().empty());
}

TEST(TklDialogs, APathLongerThanTheBufferIsBufferTooSmall) {
  Dialogs d;
  d.dialogs.Script({FileDialogAnswer::Chosen("/jobs/road.tkl", "road.tkl"),
                    FileDialogAnswer::Chosen("/jobs/road.tkl", "road.tkl"),
                    FileDialogAnswer::Chosen("/jobs/road.tkl", "road.tkl")});
  char path[14] = "unchanged";  // 14 characters need 15 bytes
  char title[16] = "";
  EXPECT_EQ(TklGetOpenFileName(nullptr, path, sizeof path, title, sizeof title, nullptr), 0);
  EXPECT_STREQ(path, "unchanged");
  char title8[8] = "";  // "road.tkl" needs 9
  char path15[15] = "";
  // The path fits exactly here, 14 characters and the terminator, but the title does not, and that
  // alone fails the call.
  EXPECT_EQ(TklGetOpenFileName(nullptr, path15, sizeof path15, title8, sizeof title8, nullptr), 0);
  EXPECT_EQ(TklGetOpenFileName(nullptr, path15, sizeof path15, title, sizeof title, nullptr), 1);
  EXPECT_STREQ(path15, "/jobs/road.tkl");
  const auto texts = d.sink.Texts();
  // Two boxes for three calls: one for the path, one for the title, none for the call that fits.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "The buffer for a filename is too small.");
  EXPECT_EQ(texts[1], "The buffer for a filename is too small.");
}

TEST(TklDialogs, WithoutDialogsInstalledTheAnswerIsCancelled) {
  platform::RecordingMessageSink sink;
  const platform::ScopedMessageSink installed(sink);
  char path[64] = "";
  EXPECT_EQ(TklGetOpenFileName(nullptr, path, sizeof path, nullptr, 0, nullptr), 0);
  // A null path buffer gives 0 without a box too, even with a size of 64.
  EXPECT_EQ(TklGetOpenFileName(nullptr, nullptr, 64, nullptr, 0, nullptr), 0);
  EXPECT_TRUE(sink.Boxes().empty());
}

}  // namespace
