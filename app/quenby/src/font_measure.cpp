// The report cells' font measurement, on its own: the report records' font structure
// shares its name with the grid's.
#include "qt_services.h"

#include <harlowe/report_data.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>

namespace quenby {
namespace {

QBFontMetrics MeasureFont(const QBLogFont& font) {
  QFont qfont(QString::fromLatin1(font.lfFaceName, static_cast<qsizetype>(qstrnlen(font.lfFaceName, 32))));
  const int height = std::abs(font.lfHeight);
  qfont.setPixelSize(height > 0 ? height : 16);
  qfont.setWeight(font.lfWeight >= 700 ? QFont::Bold : QFont::Normal);
  qfont.setItalic(font.lfItalic != 0);
  const QFontMetrics metrics(qfont);
  QBFontMetrics out{};
  out.height = metrics.height();
  out.internalLeading = metrics.height() > qfont.pixelSize() ? metrics.height() - qfont.pixelSize() : 0;
  const QScreen* screen = QGuiApplication::primaryScreen();
  out.pixelsPerInchY = screen ? static_cast<int>(screen->logicalDotsPerInchY() + 0.5) : 96;
  return out;
}

} // namespace

void InstallFontMeasure(bool install) { CFormFont::SetFontMeasure(install ? &MeasureFont : nullptr); }

} // namespace quenby
