// Starts the editor through a host written in C in a real X window with a
// file set, grabs the screen once the set shows, keeps the PNG and checks that
// it is not blank: more than one colour, and text in the grid. The host is
// ended without a Close, so the layout file is not written.
// Arguments: the host, the library, the file set, the PNG to write.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <cstdio>

#include "suite_testing/screen_look.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: trackel3d_screenshot <host> <library> <file set> <png>\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  QTemporaryDir dir;
  if (!dir.isValid() || !QDir(dir.path()).mkpath(QStringLiteral("run"))) {
    std::fprintf(stderr, "no temporary folder\n");
    return 1;
  }
  QFile::setPermissions(dir.path() + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("HOME"), dir.path());
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path() + QStringLiteral("/run"));
  env.insert(QStringLiteral("FENWRAY_REGISTRY"), dir.path() + QStringLiteral("/registry"));
  env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
  QProcess host;
  host.setProcessEnvironment(env);
  host.setProcessChannelMode(QProcess::ForwardedChannels);
  host.start(QString::fromLocal8Bit(argv[1]), {QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])});
  if (!host.waitForStarted(10000)) {
    std::fprintf(stderr, "the host did not start\n");
    return 1;
  }
  QImage shot;
  suite_testing::ScreenLook look;
  bool shown = false;
  for (int attempt = 0; attempt < 120 && !shown; ++attempt) {
    if (host.waitForFinished(250) || host.state() != QProcess::Running) {
      std::fprintf(stderr, "the host ended (exit code %d)\n", host.exitCode());
      return 1;
    }
    shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    look = suite_testing::InspectScreen(shot, qRgb(0, 0, 0));
    shown = look.colours > 8 && look.textPixels > 150;
  }
  host.terminate();
  if (!host.waitForFinished(10000)) {
    host.kill();
    host.waitForFinished(5000);
  }
  if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[4]))) {
    std::fprintf(stderr, "no screenshot\n");
    return 1;
  }
  std::printf("screenshot %s: %dx%d, %d colours, %d text pixels\n", argv[4], shot.width(), shot.height(),
              look.colours, look.textPixels);
  return shown ? 0 : 1;
}
