/*
 * Puts Qt behind the platform's hooks for messages, file dialogs and the Esc poll. A QtServices
 * object offers its three adapters to the platform, keeps installed just those for which the host
 * had none, and withdraws them when it is destroyed. The adapters turn local 8-bit text into
 * QString and hand over to the free functions, which build a modal dialog and translate the answer
 * back. A QApplication must exist before any of this shows a window; HostApplication supplies one
 * when the host has none.
 */
#include "suite_qt/qt_services.h"

#include <chrono>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>

#include "platform/escape.h"
#include "platform/file_dialogs.h"
#include "platform/messages.h"

namespace suite_qt {

platform::MessageResult ShowMessageBox(QWidget* parent, const QString& text, const QString& caption,
                                       platform::MessageButtons buttons, platform::MessageIcon icon) {
  using B = platform::MessageButtons;
  using R = platform::MessageResult;
  QMessageBox box(parent);
  box.setWindowTitle(caption);
  box.setText(text);
  switch (icon) {
    case platform::MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case platform::MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case platform::MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case platform::MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case platform::MessageIcon::None: break;
  }
  QMessageBox::StandardButtons shown = QMessageBox::Ok;
  switch (buttons) {
    case B::Ok: shown = QMessageBox::Ok; break;
    case B::OkCancel: shown = QMessageBox::Ok | QMessageBox::Cancel; break;
    case B::AbortRetryIgnore: shown = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore; break;
    case B::YesNoCancel: shown = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case B::YesNo: shown = QMessageBox::Yes | QMessageBox::No; break;
    case B::RetryCancel: shown = QMessageBox::Retry | QMessageBox::Cancel; break;
  }
  box.setStandardButtons(shown);
  // exec() blocks until the user answers and returns the standard button chosen; Ok has no case of
  // its own and falls to the default.
  switch (box.exec()) {
    case QMessageBox::Cancel: return R::Cancel;
    case QMessageBox::Abort: return R::Abort;
    case QMessageBox::Retry: return R::Retry;
    case QMessageBox::Ignore: return R::Ignore;
    case QMessageBox::Yes: return R::Yes;
    case QMessageBox::No: return R::No;
    default: return R::Ok;
  }
}

QStringList NameFilters(const std::vector<platform::FileFilter>& filters) {
  QStringList names;
  for (const platform::FileFilter& type : filters) {
    QString text = QString::fromLocal8Bit(type.text.data(), static_cast<qsizetype>(type.text.size())).trimmed();
    // The patterns the text shows go: Qt takes the list from the parentheses.
    if (text.endsWith(QLatin1Char(')'))) {
      // Cuts at the last opening parenthesis, so earlier ones stay in the name: "Raw (old)
      // (*.raw)" becomes "Raw (old)".
      if (const qsizetype open = text.lastIndexOf(QLatin1Char('(')); open >= 0) text = text.left(open).trimmed();
    }
    QStringList patterns;
    for (const std::string& pattern : type.patterns)
      patterns << (pattern == "*.*" ? QStringLiteral("*") : QString::fromLocal8Bit(pattern.c_str()));
    // A type without patterns shows every file, so the parentheses are not left empty.
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    // Without a text the patterns stand alone, as in "*.raw *.job"; Qt accepts a filter without
    // parentheses too.
    names << (text.isEmpty() ? patterns.join(QLatin1Char(' '))
                             : text + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
  }
  return names;
}

void SetFileFilters(QFileDialog& dialog, const std::vector<platform::FileFilter>& filters) {
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  if (const QStringList names = NameFilters(filters); !names.isEmpty()) dialog.setNameFilters(names);
}

namespace {

// Passes the length along, because a string_view need not end in a zero byte.
QString Text(std::string_view text) { return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())); }

class QtMessages final : public platform::MessageSink {
 public:
  explicit QtMessages(QWidget* parent) : parent_(parent) {}

  platform::MessageResult Show(std::string_view text, std::string_view caption, platform::MessageButtons buttons,
                               platform::MessageIcon icon) override {
    return ShowMessageBox(parent_, Text(text), Text(caption), buttons, icon);
  }

  // Qt keeps override cursors on a stack, so each call with true needs its own call with false
  // before the former cursor returns.
  void WaitCursor(bool on) override {
    if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
  }

 private:
  // Turns null when the widget is destroyed; later boxes then open without a parent instead of
  // using a dangling pointer.
  QPointer<QWidget> parent_;
};

class QtFileDialogs final : public platform::FileDialogs {
 public:
  explicit QtFileDialogs(QWidget* parent) : parent_(parent) {}

  platform::FileDialogAnswer Ask(const platform::FileDialogRequest& request) override {
    return AskInFileDialog(parent_, request);
  }

 private:
  QPointer<QWidget> parent_;
};

// Looks into the event queue at most every 50 ms; while it does, key presses
// and mouse clicks are taken from the dialog (Esc is noted), so the user
// cannot start anything else in the middle of a conversion.
class QtEscape final : public platform::EscapePoll, public QObject {
 public:
  bool EscapePressed() override {
    const auto now = std::chrono::steady_clock::now();
    // Within 50 ms of the last look the answer is false without touching the queue, which keeps
    // the poll cheap in a tight loop. An Esc pressed meanwhile waits in the queue for a later
    // look.
    if (now - last_ < std::chrono::milliseconds(50)) return false;
    last_ = now;
    // Cleared for each look, so one Esc is reported once and not again by the next poll.
    pressed_ = false;
    // The filter sits on the application, so it sees events for all its widgets, and just while
    // processEvents() runs. Outside the poll the keyboard and mouse work as usual.
    qApp->installEventFilter(this);
    QCoreApplication::processEvents();
    qApp->removeEventFilter(this);
    return pressed_;
  }

 protected:
  // Returning true drops the event before its widget gets it. Close is dropped as well, so the
  // window cannot be closed in the middle of the work; painting and timers pass through the
  // default branch and keep the display alive.
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) pressed_ = true;
        return true;
      case QEvent::KeyRelease:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Shortcut:
      case QEvent::ShortcutOverride:
      case QEvent::Close: return true;
      default: return QObject::eventFilter(watched, event);
    }
  }

 private:
  std::chrono::steady_clock::time_point last_{};
  bool pressed_ = false;
};

}  // namespace

platform::FileDialogAnswer AskInFileDialog(QWidget* parent, const platform::FileDialogRequest& request) {
  QFileDialog dialog(parent, Text(request.title), Text(request.initialFolder));
  // Also switches to Qt's own dialog, so the options, filters and proposed name below act on that
  // one.
  SetFileFilters(dialog, platform::FileFiltersOf(request));
  const bool save = request.kind == platform::FileDialogKind::Save;
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.flags & platform::kFileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // Qt asks before overwriting unless told otherwise, so the option is set when the request lacks
  // the flag.
  if (!(request.flags & platform::kOverwritePrompt)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // Qt appends this suffix to a typed name that has none.
  dialog.setDefaultSuffix(Text(request.defaultExtension));
  // A pattern ("*.tkl") is no name to start with.
  if (!request.initialName.empty() && request.initialName.find_first_of("*?") == std::string::npos)
    dialog.selectFile(Text(request.initialName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return platform::FileDialogAnswer::Cancelled();
  const QString path = dialog.selectedFiles().first();
  // Answers the full path and the bare file name, both back in the local 8-bit encoding the
  // request came in.
  return platform::FileDialogAnswer::Chosen(path.toLocal8Bit().toStdString(),
                                            QFileInfo(path).fileName().toLocal8Bit().toStdString());
}

HostApplication::HostApplication(const char* name) : name_(name) {
  if (!QCoreApplication::instance()) {
    // QApplication keeps references to argc_ and argv_, so they and the name must outlive it. They
    // are members declared before own_, which is therefore destroyed first.
    argv_[0] = name_.data();
    own_ = std::make_unique<QApplication>(argc_, argv_);
  } else if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    usable_ = false;
  }
}

// Defined here because the header merely declares QApplication, and unique_ptr needs the full type
// to delete it.
HostApplication::~HostApplication() = default;

// Holds the adapters the platform points to; an own flag is set just for those that stayed
// installed.
struct QtServices::Impl {
  explicit Impl(QWidget* parent) : messages(parent), dialogs(parent) {}
  QtMessages messages;
  QtFileDialogs dialogs;
  QtEscape escape;
  bool ownMessages = false;
  bool ownDialogs = false;
  bool ownEscape = false;
};

QtServices::QtServices(QWidget* parent) : impl_(std::make_unique<Impl>(parent)) {
  // The setter answers the service that was there before. If there was one, it goes straight back
  // and the flag stays false; null means the place was free and ours remains. The two lines below
  // follow the same pattern.
  if (platform::MessageSink* host = platform::SetMessageSink(&impl_->messages)) platform::SetMessageSink(host);
  else impl_->ownMessages = true;
  if (platform::FileDialogs* host = platform::SetFileDialogs(&impl_->dialogs)) platform::SetFileDialogs(host);
  else impl_->ownDialogs = true;
  if (platform::EscapePoll* host = platform::SetEscapePoll(&impl_->escape)) platform::SetEscapePoll(host);
  else impl_->ownEscape = true;
}

// Runs before impl_ is destroyed, so the platform lets go of the adapters while they still exist.
// Services of the host are left alone, as their flags are false.
QtServices::~QtServices() {
  if (impl_->ownMessages) platform::SetMessageSink(nullptr);
  if (impl_->ownDialogs) platform::SetFileDialogs(nullptr);
  if (impl_->ownEscape) platform::SetEscapePoll(nullptr);
}

}  // namespace suite_qt
