// Starts the built program in a real X window with an area file on its command line, grabs
// the screen once the splash is gone and the document shows, keeps the PNG and checks that
// it is not blank: more than one colour, and text (dark pixels beside white cells) in the grid;
// and that the document window fills at least half of the MDI area.
// Arguments: the program, the area file, the PNG to write.
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

#include "suite_testing/screen_look.h"

namespace {

struct Look {
  int colours = 0;
  int textPixels = 0;
  int splashPixels = 0;  // the splash picture's blue
  bool Shown() const { return colours > 8 && textPixels > 400 && splashPixels == 0; }
};

Look Inspect(const QImage& image) {
  const suite_testing::ScreenLook seen = suite_testing::InspectScreen(image, qRgb(0, 64, 128));
  return {seen.colours, seen.textPixels, seen.markPixels};
}

// The MDI area's background: runs of its colour at least this long, row by row. Their bounding
// box is the area (the document window sits at its top left and leaves some of it bare).
struct Mdi {
  QRect area;
  long long bare = 0;
  double DocumentShare() const {
    const double total = double(area.width()) * area.height();
    return total > 0 ? 1.0 - double(bare) / total : 0.0;
  }
};

Mdi InspectMdi(const QImage& image, QRgb background) {
  constexpr int kRun = 40;
  Mdi mdi;
  for (int y = 0; y < image.height(); ++y) {
    int x = 0;
    while (x < image.width()) {
      if (image.pixel(x, y) != background) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < image.width() && image.pixel(x, y) == background) {
        ++x;
      }
      if (x - start >= kRun) {
        mdi.bare += x - start;
        mdi.area = mdi.area.united(QRect(start, y, x - start, 1));
      }
    }
  }
  return mdi;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: quenby_screenshot <quenby> <area file> <png>\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  QTemporaryDir dir;
  if (!dir.isValid() || !QDir(dir.path()).mkpath(QStringLiteral("tmp")) ||
      !QDir(dir.path()).mkpath(QStringLiteral("run"))) {
    std::fprintf(stderr, "no temporary folder\n");
    return 1;
  }
  QFile::setPermissions(dir.path() + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString area = dir.path() + QStringLiteral("/AREA1.ARE");
  if (!QFile::copy(QString::fromLocal8Bit(argv[2]), area)) {
    std::fprintf(stderr, "cannot copy the area file\n");
    return 1;
  }

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("HOME"), dir.path());
  env.insert(QStringLiteral("TMPDIR"), dir.path() + QStringLiteral("/tmp"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path() + QStringLiteral("/run"));
  env.insert(QStringLiteral("FENWRAY_REGISTRY"), dir.path() + QStringLiteral("/registry"));
  env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
  QProcess program;
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  program.start(QString::fromLocal8Bit(argv[1]), {area});
  if (!program.waitForStarted(10000)) {
    std::fprintf(stderr, "the program did not start\n");
    return 1;
  }

  // The splash covers the frame for five seconds; then the document must show. The screen
  // is looked at every quarter second until it does, for half a minute at most.
  QImage shot;
  Look look;
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 30000) {
    if (program.state() != QProcess::Running) {
      std::fprintf(stderr, "the program ended (exit code %d)\n", program.exitCode());
      return 1;
    }
    shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    look = Inspect(shot);
    if (look.Shown()) {
      break;
    }
    QThread::msleep(250);
  }
  program.terminate();
  if (!program.waitForFinished(10000)) {
    program.kill();
    program.waitForFinished(5000);
  }
  if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[3]))) {
    std::fprintf(stderr, "no screenshot\n");
    return 1;
  }
  std::printf("screenshot %s: %dx%d, %d colours, %d text pixels, %d splash pixels\n", argv[3], shot.width(),
              shot.height(), look.colours, look.textPixels, look.splashPixels);
  // The program paints the MDI area with the palette's dark colour, as this process has it.
  const Mdi mdi = InspectMdi(shot.convertToFormat(QImage::Format_RGB32),
                             QGuiApplication::palette().color(QPalette::Dark).rgb());
  std::printf("MDI area %dx%d at %d,%d: the document covers %.0f%%\n", mdi.area.width(), mdi.area.height(),
              mdi.area.x(), mdi.area.y(), 100.0 * mdi.DocumentShare());
  const bool large = mdi.area.width() >= 200 && mdi.area.height() >= 150 && mdi.DocumentShare() >= 0.5;
  if (!large) {
    std::fprintf(stderr, "the document window fills less than half of the MDI area\n");
  }
  return look.Shown() && large ? 0 : 1;
}
