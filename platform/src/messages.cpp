/*
 * Sends messages to one replaceable sink, with a silent one answering while none is installed.
 * ShowMessage fetches the sink through Messages at each call and adds the application caption, so
 * a swap takes effect from the next message. The recording sink stores what it is sent and plays
 * back queued answers; its mutex lets one thread read while another reports.
 */
#include "platform/messages.h"

#include <atomic>

namespace platform {
namespace {

class SilentSink final : public MessageSink {
 public:
  MessageResult Show(std::string_view, std::string_view, MessageButtons buttons, MessageIcon) override {
    // The answer depends on the button set alone, without waiting for anyone: YesNoCancel gives
    // Yes, RetryCancel gives Retry.
    switch (buttons) {
      case MessageButtons::AbortRetryIgnore: return MessageResult::Abort;
      case MessageButtons::YesNoCancel:
      case MessageButtons::YesNo: return MessageResult::Yes;
      case MessageButtons::RetryCancel: return MessageResult::Retry;
      default: return MessageResult::Ok;
    }
  }
};

SilentSink silent;
std::atomic<MessageSink*> current{nullptr};

}  // namespace

MessageSink& Messages() {
  MessageSink* sink = current.load();
  // The sink is held by pointer only, so it has to outlive the use of this reference.
  return sink ? *sink : silent;
}

// Null brings back the silent sink, and is also what is returned if none was installed.
MessageSink* SetMessageSink(MessageSink* sink) { return current.exchange(sink); }

MessageResult ShowMessage(std::string_view text, MessageButtons buttons, MessageIcon icon) {
  return Messages().Show(text, kAppCaption, buttons, icon);
}

void RecordingMessageSink::Script(std::vector<MessageResult> answers) {
  const std::lock_guard lock(mutex_);
  script_.assign(answers.begin(), answers.end());
}

MessageResult RecordingMessageSink::Show(std::string_view text, std::string_view caption, MessageButtons buttons,
                                         MessageIcon icon) {
  const std::lock_guard lock(mutex_);
  // Copies the texts, since the views may not outlive the call.
  boxes_.push_back({std::string(text), std::string(caption), buttons, icon});
  // Once the script is used up, each further box gets fallback_.
  if (script_.empty()) return fallback_;
  const MessageResult answer = script_.front();
  script_.pop_front();
  return answer;
}

void RecordingMessageSink::Status(int pane, std::string_view text) {
  const std::lock_guard lock(mutex_);
  status_.push_back({pane, std::string(text)});
}

void RecordingMessageSink::Beep(int, int) {
  const std::lock_guard lock(mutex_);
  ++beeps_;
}

std::vector<RecordingMessageSink::Box> RecordingMessageSink::Boxes() const {
  const std::lock_guard lock(mutex_);
  return boxes_;
}

std::vector<std::string> RecordingMessageSink::Texts() const {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const Box& box : boxes_) out.push_back(box.text);
  return out;
}

std::vector<RecordingMessageSink::StatusText> RecordingMessageSink::StatusTexts() const {
  const std::lock_guard lock(mutex_);
  return status_;
}

int RecordingMessageSink::Beeps() const {
  const std::lock_guard lock(mutex_);
  return beeps_;
}

void RecordingMessageSink::Clear() {
  const std::lock_guard lock(mutex_);
  boxes_.clear();
  status_.clear();
  // Unused answers go as well; fallback_ is kept.
  script_.clear();
  beeps_ = 0;
}

}  // namespace platform
