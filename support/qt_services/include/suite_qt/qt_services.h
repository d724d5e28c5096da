#pragma once
// Message boxes, file dialogs, the wait cursor and the Esc poll shown with Qt,
// for hosts that have not installed their own: the libraries that open their
// own windows (the XYZ converter, the 3D Trackel editor) install them.
// Each is taken back when the object goes.

#include <memory>

class QWidget;

namespace suite_qt {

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
