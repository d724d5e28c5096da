// A long task on the user-interface thread: an instrument download paints and counts its
// bytes in pane 1, holds every other input until it is over, and stops on Esc with the disk
// file untouched.
#include "busy.h"
#include "fixture.h"
#include "qt_services.h"

#include <platform/escape.h>
#include <quillary/mdiframe.h>
#include <tollan/filemgr.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QTimer>

namespace {

using quenby_test::QuenbyTest;
using quenby_test::Slurp;
using quenby_test::Spit;

class BusyTest : public QuenbyTest {
protected:
  void SetUp() override {
    QuenbyTest::SetUp();
    files = std::make_unique<CTollan>();
    services.SetFrame(&frame);
    edit = new QLineEdit(&frame);
    frame.show();
    PrepareOpen(1);
    std::string big;
    for (int i = 0; i < 4000; ++i) {
      big += "5=P" + std::to_string(i) + "\r\n";
    }
    Sim(1).PutFile("BIG.ARE", big);
    ASSERT_EQ(files->OpenInstrument(nullptr, 0), 1);
    // Opened outside any event: that task ends here.
    CQBApplication::Instance()->Busy().End();
    destination = home + "/BIG.ARE";
    Spit(destination, "5=OLD\r\n");
  }
  void TearDown() override {
    files.reset();
    QuenbyTest::TearDown();
  }
  CQBBusy& Busy() { return CQBApplication::Instance()->Busy(); }
  static void Post(QObject* to, int key, const QString& text = {}) {
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
  }

  quenby::CQtServices services;
  std::unique_ptr<CTollan> files;
  CQBMDIFrameWnd frame;
  QLineEdit* edit = nullptr;
  std::string destination;
};

TEST_F(BusyTest, DownloadPaintsCountsHoldsInputAndStopsOnEsc) {
  int result = -1;
  bool reentered = false;
  bool running = false;
  QString progress;
  QString typedDuringTask = QStringLiteral("unset");
  std::string fileAfterTask;
  int polls = 0;
  // The task starts from an event, as a command does.
  QTimer::singleShot(0, &frame, [&] {
    running = true;
    // Fires at the task's first look at the event queue.
    QTimer::singleShot(0, &frame, [&] {
      progress = frame.GetPane(1)->text();
      ++polls;
      edit->setFocus();
      Post(edit, Qt::Key_X, QStringLiteral("x"));
      // A second download asked for meanwhile must not start inside the first.
      Post(&frame, Qt::Key_F5);
      Post(&frame, Qt::Key_Escape);
      // The task looks at the queue again at most every 30 ms: past that, its next look
      // takes the keys, however fast the rest of the file comes.
      QThread::msleep(40);
    });
    result = files->CopyFile("COM1:\\BIG.ARE", destination, 0);
    typedDuringTask = edit->text();
    fileAfterTask = Slurp(destination);
    running = false;
  });
  // Every F5 that reaches the frame would start a download.
  struct Starter : QObject {
    std::function<void()> start;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F5) {
        start();
        return true;
      }
      return false;
    }
  } starter;
  int starts = 0;
  starter.start = [&] {
    ++starts;
    if (running) {
      reentered = true;
    }
  };
  frame.installEventFilter(&starter);

  ASSERT_TRUE(quenby_test::WaitFor([&] { return result != -1; }, 20000));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(polls, 1);
  EXPECT_TRUE(progress.startsWith(QStringLiteral("BIG.ARE: ")) || progress.contains(QStringLiteral("BIG.ARE")))
      << progress.toStdString();
  EXPECT_TRUE(progress.endsWith(QStringLiteral(" bytes have been downloaded."))) << progress.toStdString();
  EXPECT_NE(frame.GetPane(1)->text(), progress);  // the cancel text follows
  // The disk file is untouched and nothing was left beside it.
  EXPECT_EQ(fileAfterTask, "5=OLD\r\n");
  EXPECT_EQ(Slurp(destination), "5=OLD\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home), std::filesystem::directory_iterator()), 1);
  // The keys waited for the end of the task, then arrived in order.
  EXPECT_EQ(typedDuringTask, QString());
  EXPECT_FALSE(reentered);
  EXPECT_FALSE(Busy().IsBusy());
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(edit->text(), QStringLiteral("x"));
  EXPECT_EQ(starts, 1);
  frame.removeEventFilter(&starter);
}

TEST_F(BusyTest, EscOutsideATaskIsAnOrdinaryKey) {
  EXPECT_FALSE(Busy().IsBusy());
  edit->setText(QStringLiteral("abc"));
  // Esc typed between tasks is not kept for the next one.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(edit, &esc);
  // A download without Esc completes and replaces the file.
  int result = -1;
  QTimer::singleShot(0, &frame, [&] { result = files->CopyFile("COM1:\\BIG.ARE", destination, 0); });
  ASSERT_TRUE(quenby_test::WaitFor([&] { return result != -1; }, 30000));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Slurp(destination).substr(0, 15), "5=P0\r\n5=P1\r\n5=P");  // the file, without the name line
  EXPECT_FALSE(Busy().IsBusy());
}

} // namespace
