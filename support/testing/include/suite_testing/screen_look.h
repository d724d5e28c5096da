#pragma once
// What a screenshot shows, for the tests that start a program in a real
// window: how many colours, and how many text pixels (dark pixels beside
// white cells). Header only; the including program links Qt.

#include <QImage>

#include <set>

namespace suite_testing {

struct ScreenLook {
  int colours = 0;
  int textPixels = 0;
  int markPixels = 0;  // pixels of the colour asked for (a splash picture's)
};

// Every second row of the image; `mark` is counted apart.
inline ScreenLook InspectScreen(const QImage& image, QRgb mark) {
  ScreenLook look;
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 2) {
    for (int x = 1; x < image.width() - 1; ++x) {
      const QRgb p = image.pixel(x, y);
      if (p == mark) ++look.markPixels;
      if (colours.size() < 64) colours.insert(p);
      const bool dark = qGray(p) < 100;
      const bool besideWhite = qGray(image.pixel(x - 1, y)) > 250 || qGray(image.pixel(x + 1, y)) > 250;
      if (dark && besideWhite) ++look.textPixels;
    }
  }
  look.colours = static_cast<int>(colours.size());
  return look;
}

}  // namespace suite_testing
