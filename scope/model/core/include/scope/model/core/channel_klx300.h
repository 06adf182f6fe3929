// CChannelKLX300: the instrument's channel class, which draws the trace of
// its sample record: analog channels as one line (vectors) or as dots, logic
// pods as one lane per shown line. Traces go straight onto the target,
// clipped to the grid and its right and bottom edge lines, with the pixels
// of a black picture of that size composed with black as the transparent
// colour.
#pragma once

#include <vector>

#include "scope/model/core/channel.h"

class CChannelKLX300 : public CChannelDSO {
 public:
  void DrawWave(CDC* dc, const RECT& grid, CHorizontal* horizontal) override;

  // The trace points of the current record in grid-relative pixels (x from
  // the grid's left, y from its top), for the given display type; empty
  // without a record or a usable scale. Logic pods: the points of line b.
  std::vector<POINT> AnalogPoints(const RECT& grid, const CHorizontal& horizontal, int displayType) const;
  std::vector<POINT> LogicPoints(const RECT& grid, const CHorizontal& horizontal, int displayType, int line, int rowTop,
                                 int rowHeight) const;

 private:
  void DrawAnalog(CDC* dc, const RECT& grid, const CHorizontal& horizontal, int displayType);
  // The vectors of a record with at least a point in every column it spans,
  // from the samples to the target's columns without a list of points;
  // false, with nothing drawn, for any other record.
  bool DrawAnalogColumns(CDC* dc, const RECT& grid, const CHorizontal& horizontal);
  void DrawLogic(CDC* dc, const RECT& grid, const CHorizontal& horizontal, int displayType);
};
