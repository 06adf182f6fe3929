// The curve picture of the editor's screen, kept between repaints, and the
// reduction of the curve's points before stroking.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/aa/aa_graphics.h"

namespace quennet {

// A black picture of the grid's size that the curve is drawn on, with the
// rows each column may have non-black pixels in. Repaints clear and lay on
// only those rows instead of the whole picture.
struct CurvePicture {
  static constexpr std::uint32_t kBlack = 0xFF000000u;

  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;    // width x height, RGB32
  std::vector<int> top, bottom;         // per column: rows [top, bottom) may be non-black
  std::vector<plat::aa::PointF> drawn;  // the points the picture shows
  float drawnWidth = 0;                 // and the pen's width

  // The curve's points as last computed, from these samples for this grid:
  // a repaint computes again only the points whose sample changed.
  std::vector<double> curveSamples;
  std::vector<plat::aa::PointF> curvePoints;
  std::int64_t curveGrid[4] = {0, 0, 0, 0};  // grid width, height, device width, height

  // A black picture of the size, its marks empty. False for a size that is
  // not positive.
  bool Reset(int w, int h);
  // Blackens the marked rows of the columns from..to and clears their marks.
  void ClearColumns(int from, int to);
  // Marks afresh, in the columns from..to just drawn, the rows a polyline of
  // the pen width may have touched (within the width's reach of every
  // segment), narrowed to the first and last that are not black. The
  // polyline's x never decreases (a curve of samples), so a join's mitre
  // reaches up or down only.
  void Mark(const std::vector<plat::aa::PointF>& points, float penWidth, int from, int to);
};

// Drops the points a stroke does not need: a point equal to the one before,
// and the inner points of a run that goes straight up or straight down in
// one pixel column (the run's stroke is one piece, so no pixel changes).
void MergeVerticalRuns(std::vector<plat::aa::PointF>& points);

}  // namespace quennet
