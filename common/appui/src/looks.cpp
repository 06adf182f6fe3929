#include "common/appui/looks.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace appui {
namespace {

// A colour between a and b: b's share is `weight` of 255.
QColor Blend(const QColor& a, const QColor& b, int weight) {
  auto mix = [weight](int x, int y) { return (x * (255 - weight) + y * weight + 127) / 255; };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

// A colour's relative luminance (sRGB, 0 black .. 1 white).
double Luminance(const QColor& c) {
  auto lin = [](int v) {
    const double x = v / 255.0;
    return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.red()) + 0.7152 * lin(c.green()) + 0.0722 * lin(c.blue());
}

// A disabled text stands out from its ground by at most this contrast
// ratio: text at 3:1 and more still reads as a live control (4.5:1 is what
// body text needs), and the standard palette's grey text has 1.6:1.
constexpr double kDisabledTextContrast = 2.7;

// The disabled form of `text` on `ground`: at least half way to the ground,
// further where that still stands out like live text (a grey text on a grey
// ground does, half way).
QColor DisabledText(const QColor& text, const QColor& ground) {
  QColor c = Blend(text, ground, 128);
  for (int weight = 128; weight < 255 && ContrastRatio(c, ground) > kDisabledTextContrast; ++weight)
    c = Blend(text, ground, weight + 1);
  return c;
}

// A look's colours for the active and inactive groups; the disabled group
// gets its own, so a disabled control never looks enabled: its texts
// toward the background, its entry fields on the window colour.
QPalette Tinted(const QColor& window, const QColor& base, const QColor& text, const QColor& button) {
  QPalette p = QApplication::style()->standardPalette();
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(g, QPalette::Window, window);
    p.setColor(g, QPalette::Base, base);
    p.setColor(g, QPalette::AlternateBase, window);
    p.setColor(g, QPalette::Button, button);
    p.setColor(g, QPalette::WindowText, text);
    p.setColor(g, QPalette::ButtonText, text);
    p.setColor(g, QPalette::Text, text);
  }
  const QPalette::ColorGroup d = QPalette::Disabled;
  p.setColor(d, QPalette::Window, window);
  p.setColor(d, QPalette::Base, window);
  p.setColor(d, QPalette::AlternateBase, window);
  p.setColor(d, QPalette::Button, button);
  p.setColor(d, QPalette::WindowText, DisabledText(text, window));
  p.setColor(d, QPalette::ButtonText, DisabledText(text, button));
  p.setColor(d, QPalette::Text, DisabledText(text, window));
  // The style etches disabled text with the light colour; on the look's own
  // ground that etch stays faint (white would light up dark looks).
  p.setColor(d, QPalette::Light, window);
  return p;
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString LookName(int look) {
  switch (look) {
    case 205:
      return QStringLiteral("plain");
    case 206:
      return QStringLiteral("office-xp");
    case 207:
      return QStringLiteral("windows-xp");
    case 208:
      return QStringLiteral("office-2003");
    case 209:
      return QStringLiteral("gray");
    case 210:
      return QStringLiteral("default");
    case 215:
      return QStringLiteral("blue");
    case 216:
      return QStringLiteral("black");
    case 217:
      return QStringLiteral("silver");
    case 218:
      return QStringLiteral("aqua");
    case 219:
      return QStringLiteral("windows-7");
    default:
      return QString();
  }
}

int ApplyApplicationLook(int look, int current) {
  if (qApp == nullptr) return current;
  if (QApplication::style() == nullptr || QApplication::style()->name() != QLatin1String("fusion"))
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QPalette p = QApplication::style()->standardPalette();
  switch (look) {
    case 205:
    case 206:
    case 207:
    case 208:
    case 210:
    case 219:
      break;
    case 209:
      p = Tinted(QColor(0xD4, 0xD0, 0xC8), QColor(0xF0, 0xF0, 0xF0), Qt::black, QColor(0xC8, 0xC4, 0xBC));
      break;
    case 215:
      p = Tinted(QColor(0xC4, 0xD8, 0xEE), Qt::white, QColor(0x15, 0x42, 0x8B), QColor(0xDA, 0xE7, 0xF5));
      break;
    case 216:
      p = Tinted(QColor(0x35, 0x35, 0x35), QColor(0x25, 0x25, 0x25), Qt::white, QColor(0x45, 0x45, 0x45));
      break;
    case 217:
      p = Tinted(QColor(0xDD, 0xE1, 0xE6), Qt::white, Qt::black, QColor(0xE8, 0xEB, 0xEF));
      break;
    case 218:
      p = Tinted(QColor(0xBF, 0xDB, 0xDF), Qt::white, QColor(0x10, 0x3E, 0x48), QColor(0xD3, 0xE8, 0xEB));
      break;
    default:
      // Any other id keeps the look's current colours.
      return look;
  }
  QApplication::setPalette(p);
  return look;
}

}  // namespace appui
