/*
 * Runs the conversion dialog once without a user. The zero timer fires inside the dialog's own
 * event loop, where the callback reads the title and list and then clicks Done, which lets the
 * blocking ZennorMain call return.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "zennor.h"

TEST(ZennorMain, ShowsTheDialogAndClosesWithDone) {
  int argc = 1;
  char name[] = "zennor_ui_tests";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QString title;
  int formats = -1;
  // QListWidget gives -1 for no current row, so -2 still shows that the callback never got here.
  int selected = -2;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    title = dialog->windowTitle();
    auto* list = dialog->findChild<QListWidget*>("formats");
    ASSERT_NE(list, nullptr);
    formats = list->count();
    selected = list->currentRow();
    auto* done = dialog->findChild<QPushButton*>("done");
    ASSERT_NE(done, nullptr);
    done->click();
  });
  EXPECT_EQ(ZennorMain(nullptr, nullptr, 0, nullptr), 1);
  EXPECT_EQ(title, "Third party conversion format");
  EXPECT_GE(formats, 8);
  EXPECT_EQ(selected, 0);
}
