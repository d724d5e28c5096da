#pragma once
// Message boxes, file dialogs, the wait cursor and the Esc poll shown with Qt,
// for hosts that have not installed their own: the libraries that open their
// own windows (the XYZ converter, the 3D Trackel editor) install them.
// Each is taken back when the object goes.

#include <memory>
#include <string>

#include <vector>

#include <QStringList>

#include "platform/file_dialogs.h"
#include "platform/messages.h"

class QApplication;
class QFileDialog;
class QString;
class QWidget;

namespace suite_qt {

// A modal Qt message box with the platform's buttons and icon; the answer as
// the platform's result.
platform::MessageResult ShowMessageBox(QWidget* parent, const QString& text, const QString& caption,
                                       platform::MessageButtons buttons, platform::MessageIcon icon);

// The types as Qt's name filters, one per type: the type's text with its patterns in
// parentheses ("RAW Files (*.raw)", "Raw data (*.raw *.job)"); "*.*" is every file ("*").
QStringList NameFilters(const std::vector<platform::FileFilter>& filters);
// Gives a non-native dialog its "Files of type" list (the first type selected) and lists
// the names that match without regard to case. No types: the toolkit's own list.
void SetFileFilters(QFileDialog& dialog, const std::vector<platform::FileFilter>& filters);
// The request asked in a modal Qt file dialog over `parent`: its title, folder, types,
// flags, default extension and proposed name; the path chosen, or cancelled.
platform::FileDialogAnswer AskInFileDialog(QWidget* parent, const platform::FileDialogRequest& request);

// The Qt application of a library's window: the host's, or one made for the
// object's lifetime when the host has none. Not usable when the host runs a
// Qt application without widgets.
class HostApplication {
 public:
  explicit HostApplication(const char* name);
  ~HostApplication();
  HostApplication(const HostApplication&) = delete;
  HostApplication& operator=(const HostApplication&) = delete;
  bool Usable() const { return usable_; }

 private:
  std::string name_;
  int argc_ = 1;
  char* argv_[2] = {nullptr, nullptr};
  bool usable_ = true;
  std::unique_ptr<QApplication> own_;
};

class QtServices {
 public:
  // Installs each service the host has not installed; `parent` owns the
  // boxes and dialogs.
  explicit QtServices(QWidget* parent);
  ~QtServices();
  QtServices(const QtServices&) = delete;
  QtServices& operator=(const QtServices&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace suite_qt
