#pragma once
// The Qt view of the conversion dialog: shows the model's state and hands the
// user's actions to it.

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace zennor {

class Dialog;

class DialogView : public QDialog {
 public:
  DialogView(Dialog& model, QWidget* parent);

 private:
  void Refresh();
  void FillList();

  Dialog& model_;
  QLabel* source_;
  QLabel* destination_;
  QLabel* caption_;
  QLabel* counter_;
  QListWidget* list_;
  QPushButton* convert_;
  QPushButton* done_;
  bool filling_ = false;
};

}  // namespace zennor
