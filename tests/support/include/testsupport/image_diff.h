// How far two pictures differ, for tests that compare a widget's looks.
#pragma once

#include <QImage>

namespace testsupport {

// How many pixels of two pictures differ; every pixel when their sizes do.
inline int DifferingPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height();
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

}  // namespace testsupport
