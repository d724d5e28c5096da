#include "platform/messages.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/escape.h"

namespace {

TEST(Messages, RecordingSinkAnswersFromItsScriptThenTheFallback) {
  platform::RecordingMessageSink sink(platform::MessageResult::Cancel);
  const platform::ScopedMessageSink installed(sink);
  sink.Script({platform::MessageResult::Yes, platform::MessageResult::No});
  EXPECT_EQ(platform::ShowMessage("First?", platform::MessageButtons::YesNo, platform::MessageIcon::Question),
            platform::MessageResult::Yes);
  EXPECT_EQ(platform::ShowMessage("Second?", platform::MessageButtons::YesNo), platform::MessageResult::No);
  // Both scripted answers are used up, so the sink's fallback, Cancel, is given.
  EXPECT_EQ(platform::ShowMessage("Third"), platform::MessageResult::Cancel);
  platform::Messages().Status(1, "Download completed.");
  platform::Messages().Beep(2000, 150);
  const auto boxes = sink.Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "First?");
  // No caption was passed, so this is the default one.
  EXPECT_EQ(boxes[0].caption, "OV Fenwray");
  EXPECT_EQ(boxes[0].buttons, platform::MessageButtons::YesNo);
  EXPECT_EQ(boxes[0].icon, platform::MessageIcon::Question);
  ASSERT_EQ(sink.StatusTexts().size(), 1u);
  EXPECT_EQ(sink.StatusTexts()[0].pane, 1);
  EXPECT_EQ(sink.Beeps(), 1);
}

TEST(Messages, TheDefaultSinkAnswersTheFirstButton) {
  EXPECT_EQ(platform::ShowMessage("x", platform::MessageButtons::YesNoCancel), platform::MessageResult::Yes);
  EXPECT_EQ(platform::ShowMessage("x", platform::MessageButtons::OkCancel), platform::MessageResult::Ok);
}

TEST(Clock, ManualClockMovesOnlyWhenTold) {
  platform::ManualClock clock;
  const platform::ScopedClock installed(clock);
  const auto start = platform::CurrentClock().Now();
  platform::CurrentClock().Sleep(std::chrono::milliseconds(1500));
  clock.Advance(std::chrono::milliseconds(500));
  // 1500 ms slept and 500 ms advanced make 2000; Slept counts the first part alone.
  EXPECT_EQ(platform::CurrentClock().Now() - start, std::chrono::milliseconds(2000));
  EXPECT_EQ(clock.Slept(), std::chrono::milliseconds(1500));
}

TEST(EscapePoll, NeverPressedUntilAPollIsInstalled) {
  EXPECT_FALSE(platform::EscapePressed());
  // The list holds the numbers of the polls that answer pressed, counted from 1.
  platform::ScriptedEscapePoll poll({2});
  {
    const platform::ScopedEscapePoll installed(poll);
    EXPECT_FALSE(platform::EscapePressed());
    EXPECT_TRUE(platform::EscapePressed());
    EXPECT_FALSE(platform::EscapePressed());
  }
  EXPECT_FALSE(platform::EscapePressed());
  // Five calls were made, but the first and last fell outside the scope.
  EXPECT_EQ(poll.Polls(), 3);
}

}  // namespace
