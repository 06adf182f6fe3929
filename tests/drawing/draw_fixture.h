// A memory DC with a recorder, and helpers to read back what was drawn.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_bits.h"
#include "testsupport/pixel_dc.h"

// One straight line as drawn, with the pen in use. Equality looks only at the two endpoints, so
// expected values can leave colour and style at 0 and tests assert those fields on their own.
struct Segment {
  POINT a, b;
  COLORREF color;
  int style;
  bool operator==(const Segment& o) const { return a.x == o.a.x && a.y == o.a.y && b.x == o.b.x && b.y == o.b.y; }
};

inline std::ostream& operator<<(std::ostream& os, const Segment& s) {
  return os << "(" << s.a.x << "," << s.a.y << ")-(" << s.b.x << "," << s.b.y << ")";
}

// Defined at global scope so EXPECT_EQ and std::find can compare POINTs, and so gtest can print
// them when an assertion fails.
inline bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
inline std::ostream& operator<<(std::ostream& os, const POINT& p) { return os << "(" << p.x << "," << p.y << ")"; }

// The shared pixel-reading DC (Fill, At) with a call recorder on it.
class DrawDC : public testsupport::PixelDC {
 public:
  // The base DC exists and log_ is constructed before this body runs, so its address is valid to
  // hand over. The destructor detaches the recorder before log_ is destroyed. Copying is deleted
  // because a copy's recorder would still point at the original's log_.
  DrawDC(int w, int h) : PixelDC(w, h) { GdiSetRecorder(hdc(), &log_); }
  ~DrawDC() { GdiSetRecorder(hdc(), nullptr); }
  DrawDC(const DrawDC&) = delete;
  DrawDC& operator=(const DrawDC&) = delete;
  std::vector<GdiRecord>& records() { return log_.records; }
  // Drops earlier records so the next reads see only the calls made after this point.
  void Clear() { log_.records.clear(); }

  // Lines drawn, whatever call drew them (LineTo after MoveToEx, Polyline).
  std::vector<Segment> Segments() const {
    std::vector<Segment> out;
    // Replays the records in order, tracking the current position as the pen would, starting from
    // (0, 0). Records of any other function are ignored.
    POINT cur{0, 0};
    for (const GdiRecord& r : log_.records) {
      if (r.function == "MoveToEx" && !r.points.empty()) {
        cur = r.points[0];
      } else if (r.function == "LineTo" && !r.points.empty()) {
        // The record carries the current position and the end point.
        const POINT from = r.points.size() > 1 ? r.points[0] : cur;
        // Example: MoveToEx(5, 5) then a LineTo recorded with the single point (9, 5) gives the
        // segment (5, 5)-(9, 5).
        out.push_back({from, r.points.back(), r.penColor, r.penStyle});
        cur = r.points.back();
      } else if (r.function == "Polyline") {
        // A polyline of n points yields n - 1 segments; a single point yields none but still moves
        // the current position.
        for (size_t i = 1; i < r.points.size(); ++i)
          out.push_back({r.points[i - 1], r.points[i], r.penColor, r.penStyle});
        if (!r.points.empty()) cur = r.points.back();
      }
    }
    return out;
  }
  // The pointers point into log_.records, so Clear or any further drawing that grows the vector
  // can leave them dangling.
  std::vector<const GdiRecord*> Calls(const std::string& fn) const {
    std::vector<const GdiRecord*> out;
    for (const GdiRecord& r : log_.records)
      if (r.function == fn) out.push_back(&r);
    return out;
  }
  // Coordinates come from each SetPixel or SetPixelV record's x and y, in call order.
  std::vector<POINT> PixelsSet() const {
    std::vector<POINT> out;
    for (const GdiRecord& r : log_.records)
      if (r.function == "SetPixel" || r.function == "SetPixelV") out.push_back({r.x, r.y});
    return out;
  }

 private:
  GdiRecordLog log_;
};

// Direction matters: a segment recorded from b to a does not match.
inline bool HasSegment(const std::vector<Segment>& segs, POINT a, POINT b) {
  for (const Segment& s : segs)
    if (s.a == a && s.b == b) return true;
  return false;
}
