/*
 * Checks how AskFileName answers through whichever dialogs are installed, and how filter strings
 * are split into file types. The scripted dialogs are put in place by a scoped object, hand out
 * their prepared answers in order and record each request for later inspection. The filter test
 * sends each string through the parser directly and through a request, expecting the same types
 * both ways.
 */
#include "platform/file_dialogs.h"

#include <gtest/gtest.h>

namespace {

TEST(FileDialogs, WithNothingInstalledEveryRequestAnswersCancelled) {
  platform::FileDialogRequest request;
  request.kind = platform::FileDialogKind::Save;
  request.title = "Save";
  const auto answer = platform::AskFileName(request);
  EXPECT_FALSE(answer.chosen);
  // Error 0 with chosen false means a cancel; a failed dialog carries a code instead.
  EXPECT_EQ(answer.error, 0u);
  EXPECT_TRUE(answer.path.empty());
}

TEST(FileDialogs, ScriptedDialogsRecordRequestsAndAnswerInOrderThenCancel) {
  platform::ScriptedFileDialogs dialogs;
  dialogs.Script({platform::FileDialogAnswer::Chosen("/data/road.tkl", "road.tkl"),
                  platform::FileDialogAnswer::Failed(platform::kDialogBufferTooSmall)});
  {
    const platform::ScopedFileDialogs installed(dialogs);
    platform::FileDialogRequest request;
    request.title = "Open";
    request.filterText = "Text files (*.txt)";
    request.filterPattern = "*.txt";
    request.defaultExtension = "txt";
    request.flags = platform::kFileMustExist | platform::kHideReadOnly;
    request.initialFolder = "/data";
    int owner = 0;
    request.owner = &owner;

    const auto first = platform::AskFileName(request);
    EXPECT_TRUE(first.chosen);
    EXPECT_EQ(first.path, "/data/road.tkl");
    EXPECT_EQ(first.title, "road.tkl");
    const auto second = platform::AskFileName(request);
    EXPECT_FALSE(second.chosen);
    // The literal pins the number behind kDialogBufferTooSmall, so changing the constant fails
    // here.
    EXPECT_EQ(second.error, 12291u);
    // The script held two answers, so the third request finds it used up.
    const auto third = platform::AskFileName(request);
    EXPECT_FALSE(third.chosen);
    EXPECT_EQ(third.error, 0u);

    const auto requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].kind, platform::FileDialogKind::Open);
    EXPECT_EQ(requests[0].title, "Open");
    EXPECT_EQ(requests[0].filterText, "Text files (*.txt)");
    EXPECT_EQ(requests[0].filterPattern, "*.txt");
    EXPECT_EQ(requests[0].defaultExtension, "txt");
    EXPECT_EQ(requests[0].flags, platform::kFileMustExist | platform::kHideReadOnly);
    EXPECT_EQ(requests[0].initialFolder, "/data");
    EXPECT_EQ(requests[0].owner, &owner);
  }
  // The scope restored the empty default.
  EXPECT_FALSE(platform::AskFileName({}).chosen);
  // Still three, so the request made after the scope ended did not reach these dialogs.
  EXPECT_EQ(dialogs.Requests().size(), 3u);
}


TEST(FileDialogs, FilterStringsGiveOneTypeEachWithItsPatterns) {
  using platform::FileFilter;
  // Texts and patterns alternate between bars, and semicolons part the patterns of one type.
  struct Case {
    const char* filter;
    std::vector<FileFilter> types;
  } cases[] = {
      {"RAW Files (*.raw)|*.raw|Area Files (*.are)|*.are||",
       {{"RAW Files (*.raw)", {"*.raw"}}, {"Area Files (*.are)", {"*.are"}}}},
      {"QBR Files (*.qbr)|*.qbr||", {{"QBR Files (*.qbr)", {"*.qbr"}}}},
      {"All Files (*.*)|*.*||", {{"All Files (*.*)", {"*.*"}}}},
      {"Raw data (*.raw;*.job)|*.raw;*.job|All Files (*.*)|*.*||",
       {{"Raw data (*.raw;*.job)", {"*.raw", "*.job"}}, {"All Files (*.*)", {"*.*"}}}},
      // Without the closing bars, and a last text without its pattern.
      {"Area (*.are)|*.are", {{"Area (*.are)", {"*.are"}}}},
      {"Text files (*.txt)", {{"Text files (*.txt)", {"*.txt"}}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::ParseFileFilter(c.filter), c.types) << c.filter;
    // Through a request and back.
    platform::FileDialogRequest request;
    platform::SetFileFilter(request, c.filter);
    EXPECT_EQ(platform::FileFiltersOf(request), c.types) << c.filter;
  }
  platform::FileDialogRequest request;
  platform::SetFileFilter(request, "RAW Files (*.raw)|*.raw|Raw data (*.raw;*.job)|*.raw;*.job||");
  // Texts and patterns go to separate fields in the same order, so the second text pairs with the
  // second pattern. The semicolon stays inside its pattern.
  EXPECT_EQ(request.filterText, "RAW Files (*.raw)|Raw data (*.raw;*.job)");
  EXPECT_EQ(request.filterPattern, "*.raw|*.raw;*.job");
  // One type set field by field, as most callers give it.
  platform::FileDialogRequest single;
  single.filterText = "Third party files(*.txt)";
  single.filterPattern = "*.txt";
  EXPECT_EQ(platform::FileFiltersOf(single), (std::vector<FileFilter>{{"Third party files(*.txt)", {"*.txt"}}}));
}

}  // namespace
