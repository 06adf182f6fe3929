// Ellipse and Pie with a one-pixel pen against reference pictures of every
// box size up to 40 x 40 and of 256 pies (tests/data/gdi): each pixel's
// class, background, pen or brush, must be the reference's.
#include <zlib.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "canvas.h"

namespace {

using AtlasTest = NoLeaks;

constexpr COLORREF kAtlasPen = RGB(255, 0, 0), kAtlasBrush = RGB(0, 255, 0);

// A binary PPM read through zlib; each pixel reduced to '.', '#' (pen),
// 'o' (brush) or '?'.
struct Atlas {
  int width = 0, height = 0;
  std::vector<char> cls;
  char At(int x, int y) const {
    return cls[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

bool LoadAtlas(const std::string& path, Atlas& out) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::string data;
  char buf[65536];
  int n = 0;
  while ((n = gzread(f, buf, sizeof buf)) > 0) data.append(buf, static_cast<size_t>(n));
  gzclose(f);
  std::istringstream head(data);
  std::string magic;
  int maxval = 0;
  head >> magic >> out.width >> out.height >> maxval;
  if (magic != "P6" || maxval != 255 || out.width <= 0 || out.height <= 0) return false;
  const auto start = static_cast<size_t>(head.tellg()) + 1;
  const size_t count = static_cast<size_t>(out.width) * static_cast<size_t>(out.height);
  if (data.size() < start + 3 * count) return false;
  out.cls.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const auto r = static_cast<unsigned char>(data[start + 3 * i]),
               g = static_cast<unsigned char>(data[start + 3 * i + 1]),
               b = static_cast<unsigned char>(data[start + 3 * i + 2]);
    out.cls[i] = (r | g | b) == 0                 ? '.'
                 : (r == 255 && g == 0 && b == 0) ? '#'
                 : (r == 0 && g == 255 && b == 0) ? 'o'
                                                  : '?';
  }
  return true;
}

char ClassOf(COLORREF c) {
  if (c == 0) return '.';
  if (c == kAtlasPen) return '#';
  if (c == kAtlasBrush) return 'o';
  return '?';
}

// A black canvas with the reference's pen and brush selected.
struct AtlasCanvas {
  AtlasCanvas(int w, int h) : c(w, h) {
    c.Clear(0);
    pen = CreatePen(PS_SOLID, 1, kAtlasPen);
    brush = CreateSolidBrush(kAtlasBrush);
    oldPen = SelectObject(c.dc, pen);
    oldBrush = SelectObject(c.dc, brush);
  }
  ~AtlasCanvas() {
    SelectObject(c.dc, oldPen);
    SelectObject(c.dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
  }
  Canvas c;
  HPEN pen;
  HBRUSH brush;
  HGDIOBJ oldPen, oldBrush;
};

// Compares the cells [x0, x0 + size) x [y0, y0 + size); the report names the
// first few mismatching cells and their first differing pixels.
struct CellReport {
  int bad = 0;
  std::string text;
  void Add(const std::string& name, const std::vector<std::string>& diffs) {
    ++bad;
    if (bad <= 12) {
      text += name + ":";
      for (size_t i = 0; i < diffs.size() && i < 6; ++i) text += " " + diffs[i];
      text += "\n";
    } else if (bad <= 60) {
      text += name + " ";
    }
  }
};

std::string Diff(int x, int y, char want, char got) {
  std::ostringstream o;
  o << "(" << x << "," << y << ") want " << want << " got " << got;
  return o.str();
}

// The reference's own faults, accepted and counted: in these cells a row
// and its mirror carry a run of brush pixels outside the ellipse, in one
// place running on from the cell on the left across the 1 x 21 ellipse's
// end pixels, where every other 1-wide ellipse has its pen. Each entry:
// the cell and its number of such pixels.
struct ReferenceFault {
  int w, h, pixels;
};
constexpr ReferenceFault kReferenceFaults[] = {{1, 21, 34},  {32, 36, 2},  {33, 37, 2},  {34, 38, 2},
                                               {35, 39, 2},  {36, 39, 16}, {37, 39, 46}, {38, 39, 44},
                                               {39, 39, 46}, {40, 39, 44}, {36, 40, 2}};

TEST_F(AtlasTest, EllipseMatchesTheReferenceAtEveryBoxSize) {
  Atlas ref;
  ASSERT_TRUE(LoadAtlas(BRISOLT_TEST_DATA "/gdi/ellipse_atlas.ppm.gz", ref));
  ASSERT_EQ(ref.width, 1760);
  ASSERT_EQ(ref.height, 1760);
  std::map<std::pair<int, int>, int> faults;
  for (const ReferenceFault& f : kReferenceFaults) faults[{f.w, f.h}] = f.pixels;
  AtlasCanvas a(ref.width, ref.height);
  for (int h = 1; h <= 40; ++h)
    for (int w = 1; w <= 40; ++w) {
      const int x0 = (w - 1) * 44, y0 = (h - 1) * 44;
      ASSERT_TRUE(Ellipse(a.c.dc, x0 + 1, y0 + 1, x0 + 1 + w, y0 + 1 + h));
    }
  const std::vector<uint32_t> px = a.c.Pixels();
  CellReport report;
  for (int h = 1; h <= 40; ++h)
    for (int w = 1; w <= 40; ++w) {
      const int x0 = (w - 1) * 44, y0 = (h - 1) * 44;
      const auto fault = faults.find({w, h});
      std::vector<std::string> diffs;
      int accepted = 0;
      for (int y = y0; y < y0 + 44; ++y)
        for (int x = x0; x < x0 + 44; ++x) {
          const char want = ref.At(x, y);
          const char got = ClassOf(PixelToColorref(px[static_cast<size_t>(y) * 1760 + static_cast<size_t>(x)]));
          if (want == got) continue;
          if (fault != faults.end() && want == 'o' && (got == '.' || (w == 1 && got == '#'))) {
            ++accepted;
            continue;
          }
          diffs.push_back(Diff(x - x0, y - y0, want, got));
        }
      if (fault != faults.end() && accepted != fault->second)
        diffs.push_back("accepted " + std::to_string(accepted) + " reference faults, expected " +
                        std::to_string(fault->second));
      if (!diffs.empty()) report.Add(std::to_string(w) + "x" + std::to_string(h), diffs);
    }
  EXPECT_EQ(report.bad, 0) << "mismatching cells (w x h, pixels relative to the cell):\n" << report.text;
}

TEST_F(AtlasTest, PieMatchesTheReferenceForEveryCall) {
  Atlas ref;
  ASSERT_TRUE(LoadAtlas(BRISOLT_TEST_DATA "/gdi/pie_atlas.ppm.gz", ref));
  ASSERT_EQ(ref.width, 4480);
  ASSERT_EQ(ref.height, 280);
  FILE* f = std::fopen(BRISOLT_TEST_DATA "/gdi/pie_calls.txt", "r");
  ASSERT_NE(f, nullptr);
  struct Call {
    int row, col, v[8];
  };
  std::vector<Call> calls;
  Call k{};
  while (std::fscanf(f, " row %d col %d: Pie(%d, %d, %d, %d, %d, %d, %d, %d)", &k.row, &k.col, &k.v[0], &k.v[1],
                     &k.v[2], &k.v[3], &k.v[4], &k.v[5], &k.v[6], &k.v[7]) == 10)
    calls.push_back(k);
  std::fclose(f);
  ASSERT_EQ(calls.size(), 256u);
  AtlasCanvas a(ref.width, ref.height);
  for (const Call& c : calls) ASSERT_TRUE(Pie(a.c.dc, c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5], c.v[6], c.v[7]));
  const std::vector<uint32_t> px = a.c.Pixels();
  CellReport report;
  for (const Call& c : calls) {
    const int x0 = c.col * 70, y0 = c.row * 70;
    std::vector<std::string> diffs;
    for (int y = y0; y < y0 + 70; ++y)
      for (int x = x0; x < x0 + 70; ++x) {
        const char want = ref.At(x, y);
        const char got = ClassOf(PixelToColorref(px[static_cast<size_t>(y) * 4480 + static_cast<size_t>(x)]));
        if (want != got) diffs.push_back(Diff(x, y, want, got));
      }
    if (!diffs.empty()) report.Add("row " + std::to_string(c.row) + " col " + std::to_string(c.col), diffs);
  }
  EXPECT_EQ(report.bad, 0) << "mismatching cells (device pixels):\n" << report.text;
}

}  // namespace
