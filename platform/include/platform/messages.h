#pragma once
// Messages to the user. Libraries show message boxes, status texts and beeps
// through one sink: the program installs one that shows them, tests install
// a recording sink that answers from a script.

#include "platform/export.h"
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class MessageButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MessageIcon { None, Error, Question, Warning, Information };
// The button the user pressed (the Windows dialog result numbers).
enum class MessageResult { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

class PLATFORM_API MessageSink {
 public:
  virtual ~MessageSink() = default;
  // A modal message box; answers the button pressed.
  virtual MessageResult Show(std::string_view text, std::string_view caption, MessageButtons buttons,
                             MessageIcon icon) = 0;
  // A text in pane `pane` of the main window's status bar.
  virtual void Status(int pane, std::string_view text) {
    (void)pane;
    (void)text;
  }
  // A tone of `hertz` for `milliseconds`.
  virtual void Beep(int hertz, int milliseconds) {
    (void)hertz;
    (void)milliseconds;
  }
  // Shows (on) or removes (off) the wait cursor; calls come in pairs.
  virtual void WaitCursor(bool on) { (void)on; }
};

// The sink in use; until one is installed, a sink that shows nothing and
// answers the first button of each box (Ok, Abort, Yes or Retry).
PLATFORM_API MessageSink& Messages();
// Installs `sink` (not owned; null restores the default) and answers the previous one.
PLATFORM_API MessageSink* SetMessageSink(MessageSink* sink);

// The caption of the application's message boxes.
inline constexpr std::string_view kAppCaption = "OV Fenwray";

// Shorthand: a box with the application caption.
PLATFORM_API MessageResult ShowMessage(std::string_view text, MessageButtons buttons = MessageButtons::Ok,
                          MessageIcon icon = MessageIcon::Information);

// A sink for tests: records every box, status text and beep, and answers the
// boxes from a script (then `fallback`).
class PLATFORM_API RecordingMessageSink : public MessageSink {
 public:
  struct Box {
    std::string text;
    std::string caption;
    MessageButtons buttons;
    MessageIcon icon;
  };
  struct StatusText {
    int pane;
    std::string text;
  };

  explicit RecordingMessageSink(MessageResult fallback = MessageResult::Ok) : fallback_(fallback) {}

  // Answers for the next boxes, in order.
  void Script(std::vector<MessageResult> answers);

  MessageResult Show(std::string_view text, std::string_view caption, MessageButtons buttons,
                     MessageIcon icon) override;
  void Status(int pane, std::string_view text) override;
  void Beep(int hertz, int milliseconds) override;

  std::vector<Box> Boxes() const;
  std::vector<std::string> Texts() const;  // the box texts alone
  std::vector<StatusText> StatusTexts() const;
  int Beeps() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  MessageResult fallback_;
  std::deque<MessageResult> script_;
  std::vector<Box> boxes_;
  std::vector<StatusText> status_;
  int beeps_ = 0;
};

// Installs a sink for the lifetime of a scope.
class PLATFORM_API ScopedMessageSink {
 public:
  explicit ScopedMessageSink(MessageSink& sink) : previous_(SetMessageSink(&sink)) {}
  ~ScopedMessageSink() { SetMessageSink(previous_); }
  ScopedMessageSink(const ScopedMessageSink&) = delete;
  ScopedMessageSink& operator=(const ScopedMessageSink&) = delete;

 private:
  MessageSink* previous_;
};

}  // namespace platform
