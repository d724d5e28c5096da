#pragma once
// Message boxes, file dialogs, the wait cursor and the Esc poll shown with Qt,
// for hosts that have not installed their own.

#include <memory>

class QWidget;

namespace zennor {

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

}  // namespace zennor
