// Anti-aliased drawing on a device-context bitmap, modelled on the GDI+
// Graphics class (lines, polylines, ellipses, arcs, pies, rectangles; solid
// and linear-gradient brushes).
//
// Conventions, as GDI+ has them by default:
//  - Coordinates are floats in device pixels. Pixel centres lie on integer
//    coordinates (PixelOffsetModeNone): pixel (0, 0) covers -0.5..0.5 in x
//    and y. A 1-pixel line from (0, 5) to (10, 5) therefore covers row 5
//    exactly, and a filled rectangle (0, 0, 10, 10) has half-covered edges.
//  - The smoothing mode starts as SmoothingModeNone. AntiAlias (and
//    HighQuality) computes each pixel's covered area; None fills the pixels
//    whose centre is inside. Shapes fill with the non-zero rule.
//  - Pens: width in pixels (0 draws 1 pixel wide), flat caps, mitred joins
//    with miter limit 10 (bevelled beyond it).
//  - Angles are degrees, clockwise from the positive x axis (y points down),
//    and name the ray from the ellipse's centre; a sweep beyond +-360 is
//    limited to one full turn.
//  - Colours are ARGB and blend source-over onto the opaque RGB32 bitmap
//    (0xFFRRGGBB); the bitmap's alpha byte stays 0xFF.
//  - Linear gradients interpolate each channel along the axis from the
//    first to the second point; outside the band the gradient repeats
//    (WrapModeTile, the only wrap mode offered).
//  - Everything is clipped to the bitmap. A shape with a NaN or infinite
//    coordinate, size or angle draws nothing and returns InvalidParameter;
//    huge finite coordinates are fine and cost no more than visible ones.
//  - A negative width or height draws nothing (Ok).
// A Graphics object is used by one thread at a time; it keeps no global
// state.
//
// Rules: the GDI+ stand-in (`platform/aa/aa_graphics.h`,
// `plat::aa::Graphics::FromHDC`), one layer above `platform_gdi`, which it
// links (the device-context layer never links it).
// What holds: area-coverage anti-aliasing, source-over blending, pixel centres
// at integer coordinates (the GDI+ default), angles in degrees clockwise from
// +x, gradients tile.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_bits.h"

namespace plat::aa {

enum Status {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
};

enum SmoothingMode {
  SmoothingModeInvalid = -1,
  SmoothingModeDefault = 0,      // = None
  SmoothingModeHighSpeed = 1,    // = None
  SmoothingModeHighQuality = 2,  // = AntiAlias
  SmoothingModeNone = 3,
  SmoothingModeAntiAlias = 4,
};

enum LinearGradientMode {
  LinearGradientModeHorizontal = 0,
  LinearGradientModeVertical = 1,
  LinearGradientModeForwardDiagonal = 2,
  LinearGradientModeBackwardDiagonal = 3,
};

struct PointF {
  float X = 0;
  float Y = 0;
  PointF() = default;
  PointF(float x, float y) : X(x), Y(y) {}
};

struct RectF {
  float X = 0;
  float Y = 0;
  float Width = 0;
  float Height = 0;
  RectF() = default;
  RectF(float x, float y, float w, float h) : X(x), Y(y), Width(w), Height(h) {}
};

typedef uint32_t ARGB;

class Color {
 public:
  Color() = default;  // opaque black
  Color(uint8_t r, uint8_t g, uint8_t b) : argb_(MakeARGB(255, r, g, b)) {}
  Color(uint8_t a, uint8_t r, uint8_t g, uint8_t b) : argb_(MakeARGB(a, r, g, b)) {}
  explicit Color(ARGB argb) : argb_(argb) {}

  static constexpr ARGB MakeARGB(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    return (ARGB(a) << 24) | (ARGB(r) << 16) | (ARGB(g) << 8) | ARGB(b);
  }
  // An opaque colour from a COLORREF (0x00BBGGRR).
  static Color FromCOLORREF(COLORREF c) { return Color(GetRValue(c), GetGValue(c), GetBValue(c)); }
  void SetFromCOLORREF(COLORREF c) { *this = FromCOLORREF(c); }
  COLORREF ToCOLORREF() const { return RGB(GetR(), GetG(), GetB()); }

  uint8_t GetA() const { return uint8_t(argb_ >> 24); }
  uint8_t GetR() const { return uint8_t(argb_ >> 16); }
  uint8_t GetG() const { return uint8_t(argb_ >> 8); }
  uint8_t GetB() const { return uint8_t(argb_); }
  ARGB GetValue() const { return argb_; }

 private:
  ARGB argb_ = 0xFF000000u;
};

class Brush {
 public:
  virtual ~Brush() = default;
  // The colour of the brush at a pixel centre (x, y).
  virtual Color ColorAt(double x, double y) const = 0;
  // True when every pixel gets the same colour (a faster path).
  virtual bool IsSolid() const { return false; }
};

class SolidBrush : public Brush {
 public:
  explicit SolidBrush(const Color& color) : color_(color) {}
  Color GetColor() const { return color_; }
  void SetColor(const Color& color) { color_ = color; }
  Color ColorAt(double, double) const override { return color_; }
  bool IsSolid() const override { return true; }

 private:
  Color color_;
};

class LinearGradientBrush : public Brush {
 public:
  // Colour c1 on the line through p1 and c2 on the line through p2, both
  // perpendicular to p1 -> p2.
  LinearGradientBrush(const PointF& p1, const PointF& p2, const Color& c1, const Color& c2);
  // Over a rectangle: Horizontal runs left to right, Vertical top to
  // bottom, ForwardDiagonal from the top-left to the bottom-right corner
  // (the other two corners take the middle colour), BackwardDiagonal from
  // the top-right to the bottom-left corner.
  LinearGradientBrush(const RectF& rect, const Color& c1, const Color& c2, LinearGradientMode mode);

  Color ColorAt(double x, double y) const override;

 private:
  Color c1_, c2_;
  double ox_ = 0, oy_ = 0;  // where t = 0
  double dx_ = 0, dy_ = 0;  // t = (p - o) . d
  bool valid_ = false;      // degenerate axis or non-finite input: c1 everywhere
};

class Pen {
 public:
  explicit Pen(const Color& color, float width = 1.0f) : color_(color), width_(width) {}
  Color GetColor() const { return color_; }
  float GetWidth() const { return width_; }
  void SetColor(const Color& color) { color_ = color; }
  void SetWidth(float width) { width_ = width; }

 private:
  Color color_;
  float width_;
};

// The application's start and stop of the drawing engine. Nothing needs
// starting here; the pair exists so hosts keep their start-up sequence.
// Startup fills a non-zero token (InvalidParameter for a null pointer).
Status Startup(uintptr_t* token);
void Shutdown(uintptr_t token);

class Graphics {
 public:
  // Draws on the given pixels; they must stay valid while the object lives.
  // Pixels with a null pointer, no area or a bad stride draw nothing.
  explicit Graphics(const GdiPixels& pixels);
  // The graphics of the bitmap selected into a memory DC; null for a null
  // or dead DC, or one without a 32-bit bitmap. The bitmap must stay
  // selected and alive while the object lives.
  static std::unique_ptr<Graphics> FromHDC(HDC hdc);

  Status SetSmoothingMode(SmoothingMode mode);
  SmoothingMode GetSmoothingMode() const { return mode_; }

  Status DrawLine(const Pen& pen, float x1, float y1, float x2, float y2);
  Status DrawLine(const Pen& pen, const PointF& p1, const PointF& p2) { return DrawLine(pen, p1.X, p1.Y, p2.X, p2.Y); }
  // An open polyline; count < 2 draws nothing (InvalidParameter for a null
  // array or negative count).
  Status DrawLines(const Pen& pen, const PointF* points, int count);
  Status DrawEllipse(const Pen& pen, float x, float y, float width, float height);
  Status DrawEllipse(const Pen& pen, const RectF& r) { return DrawEllipse(pen, r.X, r.Y, r.Width, r.Height); }
  Status FillEllipse(const Brush& brush, float x, float y, float width, float height);
  Status FillEllipse(const Brush& brush, const RectF& r) { return FillEllipse(brush, r.X, r.Y, r.Width, r.Height); }
  Status DrawArc(const Pen& pen, float x, float y, float width, float height, float startAngle, float sweepAngle);
  Status FillPie(const Brush& brush, float x, float y, float width, float height, float startAngle, float sweepAngle);
  Status FillRectangle(const Brush& brush, float x, float y, float width, float height);
  Status FillRectangle(const Brush& brush, const RectF& r) { return FillRectangle(brush, r.X, r.Y, r.Width, r.Height); }

  int Width() const { return px_.width; }
  int Height() const { return px_.height; }

 private:
  struct Shape;
  Status Stroke(const Pen& pen, const double* xy, int count, bool closed);
  Status Fill(const Brush& brush, const Shape& shape);

  GdiPixels px_;
  SmoothingMode mode_ = SmoothingModeNone;
  std::vector<float> cells_;      // rasteriser scratch, reused between calls
  std::vector<uint8_t> touched_;  // which blocks of cells hold a share
};

}  // namespace plat::aa
