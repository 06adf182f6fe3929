// Handle table, GDI objects, selection rules, DC attributes and mapping.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gdi_internal.h"
#include "platform/trace/trace.h"

namespace gdi {
namespace {

// Handle table shared by every GDI object, guarded by one mutex. It owns each registered object
// through a shared_ptr keyed by handle value. Lookups hand out copies of that pointer, so an
// object stays usable by a caller even after its handle is removed.
struct Table {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<Object>> objects;
  // Starts at 1, so the shifted id is at least 16 and no handle can be zero.
  uintptr_t nextId = 1;
  size_t live = 0;  // non-stock objects
  // Indexed by the stock-object constants. GetStockObject only reads indices 0 to 17, so the slots
  // line up with this array's size.
  std::shared_ptr<Object> stock[18];
  std::shared_ptr<BitmapObj> stockBitmap;

  // Callers must hold the lock, except the constructor, which runs before the table is shared.
  uintptr_t Add(std::shared_ptr<Object> o) {
    // The low four bits hold the kind and the rest a running id. For example, id 3 with a kind
    // value of 2 gives (3 << 4) | 2 = 50. Ids only grow, so a deleted handle's value is never
    // handed out again.
    uintptr_t h = (nextId++ << 4) | static_cast<uintptr_t>(o->kind);
    o->handle = h;
    if (!o->stock) ++live;
    objects.emplace(h, std::move(o));
    return h;
  }

  // Runs once, from T(). Each helper sets the stock flag before Add, so stock objects never raise
  // the live count. Each helper also keeps a typed pointer in stock[] for the Stock* accessors.
  Table() {
    auto pen = [&](int i, int style, COLORREF c) {
      auto p = std::make_shared<PenObj>();
      p->style = style;
      p->width = 0;
      p->color = c;
      p->stock = true;
      stock[i] = p;
      Add(p);
    };
    auto brush = [&](int i, UINT style, COLORREF c) {
      auto b = std::make_shared<BrushObj>();
      b->style = style;
      b->color = c;
      b->stock = true;
      stock[i] = b;
      Add(b);
    };
    auto font = [&](int i, const wchar_t* face, LONG height, LONG weight, BYTE pitch) {
      auto f = std::make_shared<FontObj>();
      f->lf.lfHeight = height;
      f->lf.lfWeight = weight;
      f->lf.lfCharSet = ANSI_CHARSET;
      f->lf.lfPitchAndFamily = pitch;
      // Copies at most LF_FACESIZE - 1 characters, so the last slot of lfFaceName is never
      // written.
      for (int k = 0; k < LF_FACESIZE - 1 && face[k] != 0; ++k) f->lf.lfFaceName[k] = face[k];
      f->stock = true;
      stock[i] = f;
      Add(f);
    };
    brush(WHITE_BRUSH, BS_SOLID, 0xFFFFFF);
    brush(LTGRAY_BRUSH, BS_SOLID, 0xC0C0C0);
    brush(GRAY_BRUSH, BS_SOLID, 0x808080);
    brush(DKGRAY_BRUSH, BS_SOLID, 0x404040);
    brush(BLACK_BRUSH, BS_SOLID, 0x000000);
    brush(NULL_BRUSH, BS_NULL, 0);
    pen(WHITE_PEN, PS_SOLID, 0xFFFFFF);
    pen(BLACK_PEN, PS_SOLID, 0x000000);
    pen(NULL_PEN, PS_NULL, 0);
    // The system font is mapped to the default proportional face.
    font(SYSTEM_FONT, L"MS Shell Dlg", 16, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
    font(DEFAULT_GUI_FONT, L"MS Shell Dlg", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
    font(ANSI_VAR_FONT, L"MS Sans Serif", 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
    font(DEVICE_DEFAULT_FONT, L"MS Shell Dlg", 16, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
    font(ANSI_FIXED_FONT, L"Courier New", 13, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    font(OEM_FIXED_FONT, L"Fixedsys", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    font(SYSTEM_FIXED_FONT, L"Fixedsys", 15, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    // The shared bitmap that fresh DCs select and that zero-sized bitmap requests return. Its
    // pixel store has a single opaque black pixel.
    stockBitmap = std::make_shared<BitmapObj>();
    stockBitmap->stock = true;
    stockBitmap->pixels.assign(1, 0xFF000000u);
    Add(stockBitmap);
  }
};

// The pointer is set up on first use, under the language's thread-safe static initialisation.
Table& T() {
  static Table* t = new Table();  // never destroyed: handles may be used during exit
  return *t;
}

}  // namespace

// Exposes the table mutex to callers of the *Locked functions. std::mutex is not recursive, so
// code holding it must not call the locking variants.
std::mutex& TableLock() { return T().lock; }

namespace {
// Cache of large pixel vectors returned by released bitmaps, for reuse by later bitmaps. bytes is
// the sum of the cached capacities times 4.
struct StorePool {
  std::mutex lock;
  std::vector<std::vector<uint32_t>> stores;
  size_t bytes = 0;
};
StorePool& Pool() {
  static StorePool* p = new StorePool();
  return *p;
}
// The pool holds at most 96 MiB in total. Stores under 256 KiB are neither pooled nor looked up.
constexpr size_t kPoolBytes = size_t(96) << 20;
constexpr size_t kPoolMinBytes = size_t(256) << 10;  // small stores are cheap anyway
}  // namespace

// Returns a vector of n pixels, all set to fill. For requests of at least 256 KiB it reuses the
// smallest cached store whose capacity lies between n and 2n. For example, with n = 100000 and
// cached capacities of 90000, 150000 and 250000, it picks 150000: 90000 is too small and 250000
// exceeds 200000.
std::vector<uint32_t> TakePixelStore(size_t n, uint32_t fill) {
  std::vector<uint32_t> v;
  if (n * 4 >= kPoolMinBytes) {
    StorePool& p = Pool();
    std::lock_guard<std::mutex> g(p.lock);
    size_t best = p.stores.size();
    for (size_t i = 0; i < p.stores.size(); ++i) {
      size_t cap = p.stores[i].capacity();
      if (cap >= n && cap <= 2 * n && (best == p.stores.size() || cap < p.stores[best].capacity())) best = i;
    }
    if (best < p.stores.size()) {
      v = std::move(p.stores[best]);
      p.stores.erase(p.stores.begin() + static_cast<std::ptrdiff_t>(best));
      // The moved-in vector keeps the cached buffer, so its capacity is what must leave the byte
      // total.
      p.bytes -= v.capacity() * 4;
    }
  }
  // On a reused store the capacity is already at least n, so assign only fills the pixels and does
  // not reallocate.
  v.assign(n, fill);
  return v;
}

// Accepts stores of 256 KiB up to 96 MiB, drops anything else, and evicts from the front, which is
// the oldest entry. With 8 stores cached, the oldest is dropped before the new one is appended, so
// at most 8 stay pooled.
void GivePixelStore(std::vector<uint32_t>&& store) {
  size_t b = store.capacity() * 4;
  if (b < kPoolMinBytes || b > kPoolBytes) return;
  StorePool& p = Pool();
  std::lock_guard<std::mutex> g(p.lock);
  while (!p.stores.empty() && (p.bytes + b > kPoolBytes || p.stores.size() >= 8)) {
    p.bytes -= p.stores.front().capacity() * 4;
    p.stores.erase(p.stores.begin());
  }
  p.bytes += b;
  p.stores.push_back(std::move(store));
}

// Takes the table lock itself. A null handle returns null without locking.
std::shared_ptr<Object> LookupAny(const void* h) {
  if (h == nullptr) return nullptr;
  Table& t = T();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
  return it == t.objects.end() ? nullptr : it->second;
}

// Locking form of registration; RegisterLocked is the form for callers already holding
// TableLock().
uintptr_t Register(std::shared_ptr<Object> o) {
  Table& t = T();
  std::lock_guard<std::mutex> g(t.lock);
  return t.Add(std::move(o));
}

uintptr_t RegisterLocked(std::shared_ptr<Object> o) { return T().Add(std::move(o)); }

// Removes a handle from the table (lock held); false when it is not there.
bool UnregisterLocked(const Object& o) {
  // Caller holds the table lock. The live count drops only for non-stock objects, mirroring Add.
  Table& t = T();
  auto it = t.objects.find(o.handle);
  if (it == t.objects.end()) return false;
  if (!o.stock) --t.live;
  t.objects.erase(it);
  return true;
}

// Counts registered non-stock objects of every kind, DCs included.
size_t LiveCount() {
  Table& t = T();
  std::lock_guard<std::mutex> g(t.lock);
  return t.live;
}

// Same search as LookupAny, but the caller must already hold the table lock.
std::shared_ptr<Object> LookupLocked(const void* h) {
  if (h == nullptr) return nullptr;
  Table& t = T();
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
  return it == t.objects.end() ? nullptr : it->second;
}

// The cast is unchecked. i must name a stock object of the matching kind, or the returned pointer
// has the wrong type.
std::shared_ptr<PenObj> StockPen(int i) { return std::static_pointer_cast<PenObj>(T().stock[i]); }
std::shared_ptr<BrushObj> StockBrush(int i) { return std::static_pointer_cast<BrushObj>(T().stock[i]); }
std::shared_ptr<FontObj> StockFont(int i) { return std::static_pointer_cast<FontObj>(T().stock[i]); }
std::shared_ptr<BitmapObj> StockBitmap() { return T().stockBitmap; }

// ---------------------------------------------------------------------------
// Mapping: device = viewport origin + (logical - window origin) * vext / wext,
// rounded to nearest (halves away from zero).
static int64_t MulDivRound(int64_t v, int64_t num, int64_t den) {
  // A zero divisor leaves v unscaled. A negative divisor has both signs flipped, so the rounding
  // test below works with a positive den.
  if (den == 0) return v;
  if (den < 0) {
    den = -den;
    num = -num;
  }
  // The 128-bit product cannot overflow for 64-bit inputs.
  __int128 p = static_cast<__int128>(v) * num;
  __int128 q = p / den, r = p % den;
  // Rounds halves away from zero. For v = 5, num = 1, den = 2: q = 2 and r = 1, and 2 >= 2 gives
  // 3. For v = -5, q = -2 and r = -1, giving -3.
  if (2 * (r < 0 ? -r : r) >= den) q += p < 0 ? -1 : 1;
  // The result is clamped to plus or minus 2^50 before narrowing back to 64 bits.
  return static_cast<int64_t>(std::clamp<__int128>(q, -(int64_t(1) << 50), int64_t(1) << 50));
}

// Device coordinates stay within +-2^40 so every later product fits.
static int64_t ClampDev(int64_t v) { return std::clamp(v, -kDevLimit, kDevLimit); }

// MM_TEXT only shifts by the origins. Other modes clamp the offset from the window origin, then
// scale it. For example, with wox = 10, vox = 100, vex = 2 and wex = 1, x = 15 maps to 100 + 5 * 2
// = 110.
int64_t MapX(const DCState& s, int64_t x) {
  if (s.mapMode == MM_TEXT) return ClampDev(x - s.wox + s.vox);
  return ClampDev(s.vox + MulDivRound(ClampDev(x - s.wox), s.vex, s.wex));
}
int64_t MapY(const DCState& s, int64_t y) {
  if (s.mapMode == MM_TEXT) return ClampDev(y - s.woy + s.voy);
  return ClampDev(s.voy + MulDivRound(ClampDev(y - s.woy), s.vey, s.wey));
}
// Returns the magnitude of a scaled length. For example, w = -5 with vex = 3 and wex = 2 gives
// -7.5, which rounds to -8 and is returned as 8.
int64_t ScaleW(const DCState& s, int64_t w) {
  if (s.mapMode == MM_TEXT) return w < 0 ? -w : w;
  int64_t v = MulDivRound(w, s.vex, s.wex);
  return v < 0 ? -v : v;
}
int64_t ScaleH(const DCState& s, int64_t h) {
  if (s.mapMode == MM_TEXT) return h < 0 ? -h : h;
  int64_t v = MulDivRound(h, s.vey, s.wey);
  return v < 0 ? -v : v;
}

// Inverse of MapX, with the extents swapped in the division. Unlike MapX, the result is not
// clamped to the device limit.
static int64_t UnmapX(const DCState& s, int64_t x) {
  if (s.mapMode == MM_TEXT) return x - s.vox + s.wox;
  return s.wox + MulDivRound(x - s.vox, s.wex, s.vex);
}
static int64_t UnmapY(const DCState& s, int64_t y) {
  if (s.mapMode == MM_TEXT) return y - s.voy + s.woy;
  return s.woy + MulDivRound(y - s.voy, s.wey, s.vey);
}

// Narrows a 64-bit coordinate to LONG by saturating at the type's limits instead of wrapping.
static LONG Sat(int64_t v) {
  return static_cast<LONG>(std::clamp<int64_t>(v, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

// ---------------------------------------------------------------------------
// Surface
void MarkWritten(BitmapObj& b) {
  // One counter is shared by all bitmaps. Each call stores a value above every earlier stamp, and
  // the first stamp is 1, so 0 never names a real write.
  static std::atomic<uint64_t> last{0};
  b.stamp.store(last.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// Builds the drawing target for the DC's selected bitmap. The clip rectangle, held in device
// pixels, is intersected with the bitmap bounds. Damage tiles are attached only while partial
// damage is being tracked. A default Surface comes back when there is nothing to draw on.
Surface MakeSurface(const DCObj& dc) {
  Surface s;
  BitmapObj* b = dc.st.bitmap.get();
  if (b == nullptr || b->stock) return s;  // the shared 1x1 stock bitmap is never drawn on
  MarkWritten(*b);                         // every drawing call makes its surface here
  s.px = const_cast<uint32_t*>(b->pixels.data());
  s.width = b->width;
  s.height = b->height;
  s.mono = b->bpp == 1;
  s.cx0 = 0;
  s.cy0 = 0;
  s.cx1 = b->width;
  s.cy1 = b->height;
  if (dc.st.hasClip) {
    s.cx0 = std::max<int>(s.cx0, dc.st.clip.left);
    s.cy0 = std::max<int>(s.cy0, dc.st.clip.top);
    s.cx1 = std::min<int>(s.cx1, dc.st.clip.right);
    s.cy1 = std::min<int>(s.cy1, dc.st.clip.bottom);
  }
  if (b->damage && !b->damage->all) {
    s.damage = b->damage->tiles.data();
    s.damageColumns = b->damage->columns;
  }
  return s;
}

// A colour on a monochrome bitmap becomes the nearer of black and white.
uint32_t DevColor(const Surface& s, COLORREF c) {
  // Drops the top byte before converting. On monochrome, a channel sum of 383 or more becomes
  // white: 128 + 128 + 127 = 383 is white, while 382 is black.
  c &= 0xFFFFFF;
  if (s.mono) return GetRValue(c) + GetGValue(c) + GetBValue(c) >= 383 ? 0xFFFFFFFFu : 0xFF000000u;
  return ColorrefToPixel(c);
}

// rop2 - 1 is a four-bit truth table over pen p and destination d. For example, R2_COPYPEN (13)
// gives code 12, setting bits 4 and 8 for p. R2_XORPEN (7) gives code 6, setting bits 2 and 4 for
// p ^ d. Alpha is always forced opaque.
uint32_t ApplyRop2(int rop2, uint32_t p, uint32_t d) {
  unsigned code = static_cast<unsigned>(rop2 - 1) & 15u;
  uint32_t r = 0;
  if (code & 1) r |= ~p & ~d;
  if (code & 2) r |= ~p & d;
  if (code & 4) r |= p & ~d;
  if (code & 8) r |= p & d;
  return r | 0xFF000000u;
}

// A run of one pixel value. A plain loop over 32-bit stores is not turned
// into a wide fill at -O2, and filling the frame's background is on every
// redraw's path: four pixels a store, four stores a turn.
void Fill32(uint32_t* p, size_t n, uint32_t c) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i v = _mm_set1_epi32(static_cast<int>(c));
  // Unaligned stores, so p needs no 16-byte alignment. For n = 23, one 16-pixel turn and one
  // 4-pixel store run, and the scalar loop writes the last 3.
  for (; i + 16 <= n; i += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 4), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 8), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 12), v);
  }
  for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
#endif
  for (; i < n; ++i) p[i] = c;
}

// Draws the half-open span [x0, x1) on row y after clipping to the surface clip. Damage is
// recorded before any write. R2_NOP writes nothing but still marks the tiles.
void HSpan(const Surface& s, int64_t y, int64_t x0, int64_t x1, uint32_t c, int rop2) {
  if (y < s.cy0 || y >= s.cy1) return;
  x0 = std::max<int64_t>(x0, s.cx0);
  x1 = std::min<int64_t>(x1, s.cx1);
  if (x0 >= x1) return;
  Damage(s, x0, y, x1, y + 1);
  uint32_t* row = s.px + static_cast<size_t>(y) * static_cast<size_t>(s.width);
  if (rop2 == R2_COPYPEN) {
    Fill32(row + x0, static_cast<size_t>(x1 - x0), c);
  } else if (rop2 != R2_NOP) {
    for (int64_t x = x0; x < x1; ++x) row[x] = ApplyRop2(rop2, c, row[x]);
  }
}

// The acquire load pairs with the release store in GdiSetRecorder.
bool Recording(const DCObj& dc) { return dc.recorder.load(std::memory_order_acquire) != nullptr; }

// Snapshots the DC's current drawing attributes for a recorder. Pen and brush fields are filled
// only when one is selected, and keep GdiRecord's defaults otherwise.
GdiRecord MakeRecord(const DCObj& dc, const char* fn) {
  GdiRecord r;
  r.function = fn;
  const DCState& s = dc.st;
  if (s.pen) {
    r.penColor = s.pen->color;
    r.penStyle = s.pen->style;
    r.penWidth = s.pen->width;
  }
  if (s.brush) {
    r.brushColor = s.brush->color;
    r.brushStyle = s.brush->style;
  }
  r.textColor = s.text;
  r.bkColor = s.bk;
  r.bkMode = s.bkMode;
  r.rop2 = s.rop2;
  r.textAlign = s.align;
  return r;
}

// Reloads the recorder, so a recorder cleared after a Recording check simply receives nothing.
void Emit(const DCObj& dc, const GdiRecord& r) {
  if (GdiRecorder* rec = dc.recorder.load(std::memory_order_acquire)) rec->Record(r);
}

}  // namespace gdi

using namespace gdi;

// ---------------------------------------------------------------------------
// Selection bookkeeping (table lock held).
namespace {

// selectCount counts the live DC states that have the object selected. DeleteObject refuses while
// it is above zero. States kept by SaveDC are not counted.
void Hold(Object* o) {
  if (o) ++o->selectCount;
}
void Release(Object* o) {
  if (o) --o->selectCount;
}

// Drops the counts of all four selected objects and frees the bitmap's owner slot if this DC holds
// it. The state's pointers are left in place for the caller to replace or discard.
void DeselectAll(DCObj& dc, DCState& s) {
  Release(s.pen.get());
  Release(s.brush.get());
  Release(s.font.get());
  if (s.bitmap) {
    Release(s.bitmap.get());
    if (s.bitmap->owner == &dc) s.bitmap->owner = nullptr;
  }
}

// 2^28 pixels, that is 1 GiB at four bytes each.
constexpr size_t kMaxPixels = size_t(1) << 28;

// The size check multiplies in size_t, so large int dimensions cannot overflow. The pixels start
// opaque black, and allocation failure returns null. The bitmap is not registered here.
std::shared_ptr<BitmapObj> NewBitmap(int w, int h, int bpp) {
  if (w < 1 || h < 1 || static_cast<size_t>(w) * static_cast<size_t>(h) > kMaxPixels) return nullptr;
  try {
    auto b = std::make_shared<BitmapObj>();
    b->width = w;
    b->height = h;
    b->bpp = bpp;
    b->pixels = TakePixelStore(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFF000000u);
    MarkWritten(*b);
    return b;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

// The hdc argument is only checked for validity. The new DC starts with the black pen, white
// brush, system font and stock bitmap, each held once.
HDC WINAPI CreateCompatibleDC(HDC hdc) {
  if (hdc != nullptr && !LookupDC(hdc)) return nullptr;
  auto dc = std::make_shared<DCObj>();
  std::lock_guard<std::mutex> g(TableLock());
  dc->st.pen = StockPen(BLACK_PEN);
  dc->st.brush = StockBrush(WHITE_BRUSH);
  dc->st.font = StockFont(SYSTEM_FONT);
  dc->st.bitmap = StockBitmap();
  Hold(dc->st.pen.get());
  Hold(dc->st.brush.get());
  Hold(dc->st.font.get());
  Hold(dc->st.bitmap.get());
  return reinterpret_cast<HDC>(RegisterLocked(dc));
}

// dc is declared outside the locked block, so if this is the last reference the DC is destroyed
// after the lock is released. The bitmap made by GdiCreateMemoryDC is unregistered along with the
// DC.
BOOL WINAPI DeleteDC(HDC hdc) {
  std::shared_ptr<DCObj> dc;
  {
    std::lock_guard<std::mutex> g(TableLock());
    auto o = LookupLocked(hdc);
    if (!o || o->kind != Kind::DC) return FALSE;
    dc = std::static_pointer_cast<DCObj>(o);
    DeselectAll(*dc, dc->st);
    dc->saved.clear();
    if (dc->ownedBitmap) {
      if (dc->ownedBitmap->owner == dc.get()) dc->ownedBitmap->owner = nullptr;
      UnregisterLocked(*dc->ownedBitmap);
    }
    UnregisterLocked(*dc);
  }
  return TRUE;
}

// Makes a DC drawing onto its own white bitmap. DeselectAll also releases the stock pen, brush and
// font, so they are held again, and the net effect is swapping the stock bitmap for the new one.
// ownedBitmap lets DeleteDC unregister it.
HDC GdiCreateMemoryDC(int width, int height) {
  auto bmp = NewBitmap(width, height, 32);
  if (!bmp) return nullptr;
  std::fill(bmp->pixels.begin(), bmp->pixels.end(), 0xFFFFFFFFu);  // a white page
  HDC hdc = CreateCompatibleDC(nullptr);
  if (hdc == nullptr) return nullptr;
  auto dc = LookupDC(hdc);
  std::lock_guard<std::mutex> g(TableLock());
  RegisterLocked(bmp);
  DeselectAll(*dc, dc->st);
  Hold(dc->st.pen.get());
  Hold(dc->st.brush.get());
  Hold(dc->st.font.get());
  dc->st.bitmap = bmp;
  Hold(bmp.get());
  bmp->owner = dc.get();
  dc->ownedBitmap = bmp;
  return hdc;
}

size_t GdiLiveObjectCount() { return LiveCount(); }

namespace {

// Relative luminance of an 8-bit sRGB colour (0 black .. 1 white).
double Luminance(double r, double g, double b) {
  // The standard sRGB transfer curve, taking a channel from 0..255 to linear light.
  auto lin = [](double v) {
    v /= 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

}  // namespace

// Returns c unchanged when it already reaches 4.5:1 contrast on white. Otherwise it darkens all
// three channels by one common factor. Pure white comes out as 118 in each channel.
COLORREF GdiPaperShade(COLORREF c) {
  // Contrast against white is 1.05 / (L + 0.05); 4.5 : 1 needs L <= 1.05 / 4.5 - 0.05.
  constexpr double kMaxLuminance = 1.05 / 4.5 - 0.05;
  const double r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  if (Luminance(r, g, b) <= kMaxLuminance) return c;
  // The largest factor whose shade (rounded down) is dark enough.
  double lo = 0.0, hi = 1.0;
  // Luminance only falls as k falls, so bisection applies. Forty halvings narrow k to within
  // 2^-40, far below one channel step.
  for (int i = 0; i < 40; ++i) {
    const double k = (lo + hi) / 2;
    if (Luminance(std::floor(r * k), std::floor(g * k), std::floor(b * k)) <= kMaxLuminance)
      lo = k;
    else
      hi = k;
  }
  const auto scaled = [lo](double v) { return static_cast<BYTE>(std::floor(v * lo)); };
  // The top byte of c is kept as given.
  return (c & 0xFF000000u) | RGB(scaled(r), scaled(g), scaled(b));
}

void GdiTrace(const char* line) {
  if (line == nullptr) return;
  plat::DebugTrace(line);
}

// A DC reports OBJ_MEMDC. Every other kind returns its Kind value unchanged.
UINT WINAPI GetObjectType(HGDIOBJ h) {
  auto o = LookupAny(h);
  if (!o) return 0;
  return o->kind == Kind::DC ? OBJ_MEMDC : static_cast<UINT>(o->kind);
}

// An index in range that names no pen, brush or font reaches the default case and gets null.
HGDIOBJ WINAPI GetStockObject(int i) {
  if (i < 0 || i >= 18) return nullptr;
  std::shared_ptr<Object> s;
  switch (i) {
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
    case BLACK_BRUSH:
    case NULL_BRUSH:
      s = StockBrush(i);
      break;
    case WHITE_PEN:
    case BLACK_PEN:
    case NULL_PEN:
      s = StockPen(i);
      break;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT:
    case DEFAULT_GUI_FONT:
      s = StockFont(i);
      break;
    default:
      return nullptr;
  }
  return s ? reinterpret_cast<HGDIOBJ>(s->handle) : nullptr;
}

// Style flags above PS_STYLE_MASK are dropped, a negative width becomes 0, and the colour's top
// byte is cleared.
HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
  int base = style & PS_STYLE_MASK;
  if (base < PS_SOLID || base > PS_INSIDEFRAME) return nullptr;
  auto p = std::make_shared<PenObj>();
  p->style = base;
  p->width = width < 0 ? 0 : width;
  p->color = color & 0xFFFFFF;
  return reinterpret_cast<HPEN>(Register(p));
}

// Only lopnWidth.x is used as the width.
HPEN WINAPI CreatePenIndirect(const LOGPEN* lp) {
  if (lp == nullptr) return nullptr;
  return CreatePen(static_cast<int>(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor);
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  auto b = std::make_shared<BrushObj>();
  b->style = BS_SOLID;
  b->color = color & 0xFFFFFF;
  return reinterpret_cast<HBRUSH>(Register(b));
}

HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  auto b = std::make_shared<BrushObj>();
  b->style = BS_HATCHED;
  b->color = color & 0xFFFFFF;
  b->hatch = hatch;
  return reinterpret_cast<HBRUSH>(Register(b));
}

// Only solid, hatched and null styles are accepted; other styles return null. A null brush keeps
// the default colour.
HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* lb) {
  if (lb == nullptr) return nullptr;
  if (lb->lbStyle == BS_SOLID) return CreateSolidBrush(lb->lbColor);
  if (lb->lbStyle == BS_HATCHED) return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
  if (lb->lbStyle == BS_NULL) {
    auto b = std::make_shared<BrushObj>();
    b->style = BS_NULL;
    return reinterpret_cast<HBRUSH>(Register(b));
  }
  return nullptr;
}

// A zero width or height returns the shared stock bitmap's handle rather than a new object, and
// DeleteObject on it reports success.
HBITMAP WINAPI CreateBitmap(int w, int h, UINT planes, UINT bpp, const void* bits) {
  if (w < 0 || h < 0 || planes != 1 || (bpp != 1 && bpp != 32)) return nullptr;
  if (w == 0 || h == 0) return reinterpret_cast<HBITMAP>(StockBitmap()->handle);  // as GDI: the 1x1 stock bitmap
  auto b = NewBitmap(w, h, static_cast<int>(bpp));
  if (!b) return nullptr;
  if (bits != nullptr) {
    const auto* src = static_cast<const uint8_t*>(bits);
    if (bpp == 1) {
      // One-bit rows are padded to whole 16-bit words. For example, w = 20 gives (35 / 16) * 2 = 4
      // bytes per row, and bit 7 of a byte is the leftmost pixel. bits must cover h such rows, or
      // w * h * 4 bytes at 32 bpp.
      size_t rowBytes = ((static_cast<size_t>(w) + 15) / 16) * 2;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          bool on = (src[y * rowBytes + static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1;
          b->pixels[static_cast<size_t>(y) * w + x] = on ? 0xFFFFFFFFu : 0xFF000000u;
        }
    } else {
      for (size_t i = 0; i < b->pixels.size(); ++i) {
        uint32_t v;
        // memcpy reads each pixel without assuming the source is aligned. Alpha is then forced
        // opaque.
        std::memcpy(&v, src + i * 4, 4);
        b->pixels[i] = v | 0xFF000000u;
      }
    }
  }
  return reinterpret_cast<HBITMAP>(Register(b));
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int w, int h) {
  int bpp = 32;
  if (hdc != nullptr) {
    auto dc = LookupDC(hdc);
    if (!dc) return nullptr;
    std::lock_guard<std::mutex> g(TableLock());
    // The new bitmap copies the bit depth of the bitmap currently selected into hdc, read under
    // the lock.
    bpp = dc->st.bitmap ? dc->st.bitmap->bpp : 32;
  } else {
    return nullptr;  // GDI needs a device to be compatible with
  }
  if (w < 0 || h < 0) return nullptr;
  if (w == 0 || h == 0) return reinterpret_cast<HBITMAP>(StockBitmap()->handle);
  auto b = NewBitmap(w, h, bpp);
  if (!b) return nullptr;
  return reinterpret_cast<HBITMAP>(Register(b));
}

// Accepts only 32-bit uncompressed DIBs with one plane and a positive width. A negative height
// (top-down) uses its magnitude. LONG's minimum is refused because negating it overflows. offset
// is ignored and section must be null.
HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* bmi, UINT usage, void** bits, void* section, DWORD offset) {
  (void)offset;
  if (bits) *bits = nullptr;
  if (hdc != nullptr && !LookupDC(hdc)) return nullptr;
  if (bmi == nullptr || usage != DIB_RGB_COLORS || section != nullptr) return nullptr;
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biPlanes != 1 || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biHeight == std::numeric_limits<LONG>::min())
    return nullptr;
  auto b = NewBitmap(h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight, 32);
  if (!b) return nullptr;
  // A DIB section is written through the bits pointer directly, so GdiBeginDamage and
  // GdiGetDCWriteStamp refuse it.
  b->dibSection = true;
  if (bits) *bits = b->pixels.data();
  return reinterpret_cast<HBITMAP>(Register(b));
}

// A DC handle fails here and is ended by DeleteDC instead.
BOOL WINAPI DeleteObject(HGDIOBJ h) {
  std::lock_guard<std::mutex> g(TableLock());
  auto o = LookupLocked(h);
  if (!o || o->kind == Kind::DC) return FALSE;
  if (o->stock) return TRUE;  // stock objects are never deleted
  // A selected object cannot be deleted: the call fails and it stays alive.
  if (o->selectCount > 0) return FALSE;
  return UnregisterLocked(*o) ? TRUE : FALSE;
}

// A region is not selected at all: it becomes the clip through SelectClipRgn, and that result is
// cast to a handle.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  auto dc = LookupDC(hdc);
  if (!dc) return nullptr;
  auto o = LookupAny(h);
  if (!o) return nullptr;
  if (o->kind == Kind::Region) {
    return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(hdc, static_cast<HRGN>(h))));
  }
  std::lock_guard<std::mutex> g(TableLock());
  // Both handles were looked up without the lock, so they are checked again under it. Otherwise
  // one deleted in between could be selected.
  if (!LookupLocked(h) || !LookupLocked(hdc)) return nullptr;  // deleted meanwhile
  DCState& s = dc->st;
  std::shared_ptr<Object> old;
  switch (o->kind) {
    case Kind::Pen:
      old = s.pen;
      Release(s.pen.get());
      s.pen = std::static_pointer_cast<PenObj>(o);
      break;
    case Kind::Brush:
      old = s.brush;
      Release(s.brush.get());
      s.brush = std::static_pointer_cast<BrushObj>(o);
      break;
    case Kind::Font:
      old = s.font;
      Release(s.font.get());
      s.font = std::static_pointer_cast<FontObj>(o);
      break;
    case Kind::Bitmap: {
      auto b = std::static_pointer_cast<BitmapObj>(o);
      // Reselecting the current bitmap returns its handle and leaves the counts unchanged.
      if (b.get() == s.bitmap.get()) return reinterpret_cast<HGDIOBJ>(b->handle);
      // A bitmap is selected into one DC at a time (the stock one excepted).
      if (!b->stock && b->owner != nullptr) return nullptr;
      old = s.bitmap;
      if (s.bitmap) {
        Release(s.bitmap.get());
        if (s.bitmap->owner == dc.get()) s.bitmap->owner = nullptr;
      }
      s.bitmap = b;
      if (!b->stock) b->owner = dc.get();
      break;
    }
    default:
      return nullptr;
  }
  // The new object is held only after a case succeeds. Failing paths return earlier without
  // touching any count.
  Hold(o.get());
  // The old object is still held by a selection count until the release above, so its handle
  // cannot have been deleted.
  return old ? reinterpret_cast<HGDIOBJ>(old->handle) : nullptr;
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  auto dc = LookupDC(hdc);
  if (!dc) return nullptr;
  std::lock_guard<std::mutex> g(TableLock());
  const Object* o = nullptr;
  switch (type) {
    case OBJ_PEN:
      o = dc->st.pen.get();
      break;
    case OBJ_BRUSH:
      o = dc->st.brush.get();
      break;
    case OBJ_FONT:
      o = dc->st.font.get();
      break;
    case OBJ_BITMAP:
      o = dc->st.bitmap.get();
      break;
    default:
      return nullptr;
  }
  return o ? reinterpret_cast<HGDIOBJ>(o->handle) : nullptr;
}

// A null buffer returns the size needed. Pens, brushes and bitmaps need a full-size buffer, while
// a font copies as many leading bytes of its LOGFONTW as c allows.
int WINAPI GetObjectW(HGDIOBJ h, int c, LPVOID pv) {
  auto o = LookupAny(h);
  if (!o || c < 0) return 0;
  switch (o->kind) {
    case Kind::Pen: {
      if (pv == nullptr) return sizeof(LOGPEN);
      if (c < static_cast<int>(sizeof(LOGPEN))) return 0;
      auto* p = static_cast<PenObj*>(o.get());
      LOGPEN lp{static_cast<UINT>(p->style), {p->width, 0}, p->color};
      std::memcpy(pv, &lp, sizeof lp);
      return sizeof lp;
    }
    case Kind::Brush: {
      if (pv == nullptr) return sizeof(LOGBRUSH);
      if (c < static_cast<int>(sizeof(LOGBRUSH))) return 0;
      auto* b = static_cast<BrushObj*>(o.get());
      LOGBRUSH lb{b->style, b->color, static_cast<ULONG_PTR>(b->hatch)};
      std::memcpy(pv, &lb, sizeof lb);
      return sizeof lb;
    }
    case Kind::Font: {
      if (pv == nullptr) return sizeof(LOGFONTW);
      if (c <= 0) return 0;
      auto* f = static_cast<FontObj*>(o.get());
      int n = std::min<int>(c, sizeof(LOGFONTW));
      std::memcpy(pv, &f->lf, static_cast<size_t>(n));
      return n;
    }
    case Kind::Bitmap: {
      if (pv == nullptr) return sizeof(BITMAP);
      if (c < static_cast<int>(sizeof(BITMAP))) return 0;
      auto* b = static_cast<BitmapObj*>(o.get());
      BITMAP bm{};
      bm.bmType = 0;
      bm.bmWidth = b->width;
      bm.bmHeight = b->height;
      // The one-bit width is padded to an even byte count, matching CreateBitmap's input rows.
      // bmBits is always null.
      bm.bmWidthBytes = b->bpp == 1 ? ((b->width + 15) / 16) * 2 : b->width * 4;
      bm.bmPlanes = 1;
      bm.bmBitsPixel = static_cast<WORD>(b->bpp);
      bm.bmBits = nullptr;
      std::memcpy(pv, &bm, sizeof bm);
      return sizeof bm;
    }
    default:
      return 0;
  }
}

namespace {
// Copying the pointer under the lock keeps the bitmap alive for the caller even if it is
// deselected or deleted later.
std::shared_ptr<BitmapObj> SelectedBitmap(HDC hdc) {
  auto dc = LookupDC(hdc);
  if (!dc) return nullptr;
  std::lock_guard<std::mutex> g(TableLock());
  return dc->st.bitmap;
}

// The stride is width times 4 even for one-bit bitmaps, because every pixel is stored as a 32-bit
// value.
template <class Pixels>
void FillPixels(BitmapObj& b, Pixels* out) {
  out->bits = b.pixels.data();
  out->width = b.width;
  out->height = b.height;
  out->stride = b.width * 4;
}

// Pixels handed out for writing: the tiles can no longer say what changed.
void DamageAll(BitmapObj& b) {
  if (b.damage) b.damage->all = true;
}
}  // namespace

// Handing out writable pixels bumps the write stamp and gives up tile tracking, since writes could
// land anywhere.
bool GdiGetBitmapPixels(HBITMAP h, GdiPixels* out) {
  auto b = Lookup<BitmapObj>(h, Kind::Bitmap);
  if (!b || out == nullptr) return false;
  MarkWritten(*b);
  DamageAll(*b);
  FillPixels(*b, out);
  return true;
}

bool GdiGetDCPixels(HDC hdc, GdiPixels* out) {
  const std::shared_ptr<BitmapObj> b = SelectedBitmap(hdc);
  if (!b || b->stock || out == nullptr) return false;
  MarkWritten(*b);
  DamageAll(*b);
  FillPixels(*b, out);
  return true;
}

// Only tiles overlapping the box, cut to the bitmap, are marked, so the caller must keep its
// writes inside the box.
bool GdiGetBitmapPixelsInBox(HBITMAP h, const RECT& box, GdiPixels* out) {
  auto b = Lookup<BitmapObj>(h, Kind::Bitmap);
  if (!b || out == nullptr) return false;
  MarkWritten(*b);
  if (b->damage && !b->damage->all)
    MarkTiles(b->damage->tiles.data(), b->damage->columns, std::max<int64_t>(box.left, 0),
              std::max<int64_t>(box.top, 0), std::min<int64_t>(box.right, b->width),
              std::min<int64_t>(box.bottom, b->height));
  FillPixels(*b, out);
  return true;
}

// Starts or restarts tile tracking on the selected bitmap, clearing any earlier tiles. The column
// and row counts are the bitmap size rounded up to whole tiles.
bool GdiBeginDamage(HDC hdc) {
  const std::shared_ptr<BitmapObj> b = SelectedBitmap(hdc);
  if (!b || b->stock || b->dibSection) return false;
  if (!b->damage) b->damage = std::make_unique<DamageTiles>();
  DamageTiles& d = *b->damage;
  d.columns = (b->width + DamageTiles::kTile - 1) >> DamageTiles::kShift;
  d.rows = (b->height + DamageTiles::kTile - 1) >> DamageTiles::kShift;
  d.all = false;
  d.tiles.assign(static_cast<size_t>(d.columns) * static_cast<size_t>(d.rows), 0);
  return true;
}

// Ends tracking by moving the tiles out of the bitmap. It returns false when there was no tracking
// or all-damage was set, in which case the whole bitmap must be treated as changed.
bool GdiEndDamage(HDC hdc, std::vector<RECT>* boxes) {
  if (boxes != nullptr) boxes->clear();
  const std::shared_ptr<BitmapObj> b = SelectedBitmap(hdc);
  if (!b || !b->damage) return false;
  const std::unique_ptr<DamageTiles> d = std::move(b->damage);
  if (d->all) return false;
  if (boxes == nullptr) return true;
  // A run of set tiles in a row of tiles is one box, cut to the bitmap.
  const int t = DamageTiles::kTile;
  for (int r = 0; r < d->rows; ++r) {
    const uint8_t* row = d->tiles.data() + static_cast<size_t>(r) * static_cast<size_t>(d->columns);
    for (int c = 0; c < d->columns;) {
      if (row[c] == 0) {
        ++c;
        continue;
      }
      const int first = c;
      while (c < d->columns && row[c] != 0) ++c;
      // Runs are merged only along a row of tiles. For example, a row with tiles 0, 1, 1, 0, 1
      // gives two boxes: columns 1 to 3 and 4 to 5, in units of kTile. The last box is cut to the
      // bitmap width and height.
      boxes->push_back(RECT{first * t, r * t, std::min(c * t, b->width), std::min((r + 1) * t, b->height)});
    }
  }
  return true;
}

// Read-only access, so neither the stamp nor the damage changes.
bool GdiReadDCPixels(HDC hdc, GdiConstPixels* out) {
  const std::shared_ptr<BitmapObj> b = SelectedBitmap(hdc);
  if (!b || b->stock || out == nullptr) return false;
  FillPixels(*b, out);
  return true;
}

// Returns 0 when there is no stamp to report, since real stamps start at 1.
uint64_t GdiGetDCWriteStamp(HDC hdc) {
  const std::shared_ptr<BitmapObj> b = SelectedBitmap(hdc);
  if (!b || b->stock || b->dibSection) return 0;
  return b->stamp.load(std::memory_order_relaxed);
}

int GdiGetBitmapBitsPerPixel(HBITMAP h) {
  auto b = Lookup<BitmapObj>(h, Kind::Bitmap);
  return b ? b->bpp : 0;
}

// The release store pairs with the acquire loads in Recording and Emit. Passing null stops
// recording, and the recorder's lifetime stays with the caller.
bool GdiSetRecorder(HDC hdc, GdiRecorder* rec) {
  auto dc = LookupDC(hdc);
  if (!dc) return false;
  dc->recorder.store(rec, std::memory_order_release);
  return true;
}

GdiRecorder* GdiGetRecorder(HDC hdc) {
  auto dc = LookupDC(hdc);
  return dc ? dc->recorder.load(std::memory_order_acquire) : nullptr;
}

// ---------------------------------------------------------------------------
// Attributes
#define DC_OR(fail)        \
  auto dc = LookupDC(hdc); \
  if (!dc) return fail;    \
  DCState& s = dc->st

// Stores only the RGB bits and returns the previous colour.
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF c) {
  DC_OR(CLR_INVALID);
  COLORREF old = s.text;
  s.text = c & 0xFFFFFF;
  return old;
}
COLORREF WINAPI GetTextColor(HDC hdc) {
  DC_OR(CLR_INVALID);
  return s.text;
}
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF c) {
  DC_OR(CLR_INVALID);
  COLORREF old = s.bk;
  s.bk = c & 0xFFFFFF;
  return old;
}
COLORREF WINAPI GetBkColor(HDC hdc) {
  DC_OR(CLR_INVALID);
  return s.bk;
}
int WINAPI SetBkMode(HDC hdc, int mode) {
  DC_OR(0);
  // An unknown mode leaves the state unchanged and returns 0, the same value a bad DC gives.
  if (mode != OPAQUE && mode != TRANSPARENT) return 0;
  int old = s.bkMode;
  s.bkMode = mode;
  return old;
}
int WINAPI GetBkMode(HDC hdc) {
  DC_OR(0);
  return s.bkMode;
}
UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
  DC_OR(GDI_ERROR);
  UINT old = s.align;
  // Bits other than these three flags are silently dropped.
  s.align = align & (TA_UPDATECP | TA_CENTER | TA_BASELINE);
  return old;
}
UINT WINAPI GetTextAlign(HDC hdc) {
  DC_OR(GDI_ERROR);
  return s.align;
}
int WINAPI SetROP2(HDC hdc, int rop2) {
  DC_OR(0);
  // The accepted range is the 16 codes ApplyRop2 decodes.
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
  int old = s.rop2;
  s.rop2 = rop2;
  return old;
}
int WINAPI GetROP2(HDC hdc) {
  DC_OR(0);
  return s.rop2;
}
int WINAPI SetPolyFillMode(HDC hdc, int mode) {
  DC_OR(0);
  if (mode != ALTERNATE && mode != WINDING) return 0;
  int old = s.polyFill;
  s.polyFill = mode;
  return old;
}
int WINAPI GetPolyFillMode(HDC hdc) {
  DC_OR(0);
  return s.polyFill;
}
int WINAPI SetStretchBltMode(HDC hdc, int mode) {
  DC_OR(0);
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  int old = s.stretch;
  s.stretch = mode;
  return old;
}
int WINAPI GetStretchBltMode(HDC hdc) {
  DC_OR(0);
  return s.stretch;
}

// ---------------------------------------------------------------------------
// Mapping modes
int WINAPI SetMapMode(HDC hdc, int mode) {
  // Switching to MM_TEXT resets all four extents to 1. Switching to the other modes keeps the
  // current extents and does not apply the isotropic adjustment.
  DC_OR(0);
  if (mode != MM_TEXT && mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC) return 0;
  int old = s.mapMode;
  s.mapMode = mode;
  if (mode == MM_TEXT) s.wex = s.wey = s.vex = s.vey = 1;
  return old;
}
int WINAPI GetMapMode(HDC hdc) {
  DC_OR(0);
  return s.mapMode;
}

// Isotropic mode: the viewport extent shrinks on one axis so a logical unit
// has the same device size in x and y.
static void Isotropic(DCState& s) {
  // Shrinks the viewport extent on the axis with the larger scale and keeps its sign. For example,
  // with wex = wey = 100, vex = 400 and vey = 200, rx is 4 and ry is 2, so vex becomes 2 * 100 =
  // 200. The magnitude never goes below 1.
  if (s.mapMode != MM_ISOTROPIC || s.wex == 0 || s.wey == 0) return;
  double rx = std::abs(static_cast<double>(s.vex) / s.wex);
  double ry = std::abs(static_cast<double>(s.vey) / s.wey);
  if (rx > ry) {
    double v = ry * std::abs(static_cast<double>(s.wex));
    s.vex = (s.vex < 0 ? -1 : 1) * static_cast<int>(std::max(1.0, std::floor(v + 0.5)));
  } else if (ry > rx) {
    double v = rx * std::abs(static_cast<double>(s.wey));
    s.vey = (s.vey < 0 ? -1 : 1) * static_cast<int>(std::max(1.0, std::floor(v + 0.5)));
  }
}

BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE old) {
  DC_OR(FALSE);
  // The previous extents are reported even when the call is then ignored or refused.
  if (old) *old = SIZE{s.wex, s.wey};
  if (s.mapMode == MM_TEXT) return TRUE;  // ignored, as GDI does
  if (x == 0 || y == 0) return FALSE;
  s.wex = x;
  s.wey = y;
  Isotropic(s);
  return TRUE;
}
BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE old) {
  DC_OR(FALSE);
  if (old) *old = SIZE{s.vex, s.vey};
  if (s.mapMode == MM_TEXT) return TRUE;
  if (x == 0 || y == 0) return FALSE;
  s.vex = x;
  s.vey = y;
  Isotropic(s);
  return TRUE;
}
// Origins apply in every mapping mode, MM_TEXT included.
BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  DC_OR(FALSE);
  if (old) *old = POINT{s.wox, s.woy};
  s.wox = x;
  s.woy = y;
  return TRUE;
}
BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  DC_OR(FALSE);
  if (old) *old = POINT{s.vox, s.voy};
  s.vox = x;
  s.voy = y;
  return TRUE;
}
BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE p) {
  DC_OR(FALSE);
  if (!p) return FALSE;
  *p = SIZE{s.wex, s.wey};
  return TRUE;
}
BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE p) {
  DC_OR(FALSE);
  if (!p) return FALSE;
  *p = SIZE{s.vex, s.vey};
  return TRUE;
}
BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT p) {
  DC_OR(FALSE);
  if (!p) return FALSE;
  *p = POINT{s.wox, s.woy};
  return TRUE;
}
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT p) {
  DC_OR(FALSE);
  if (!p) return FALSE;
  *p = POINT{s.vox, s.voy};
  return TRUE;
}
BOOL WINAPI LPtoDP(HDC hdc, LPPOINT pts, int c) {
  DC_OR(FALSE);
  // A count of zero succeeds without touching pts. Each point is saturated to LONG after mapping.
  if (pts == nullptr || c < 0) return FALSE;
  for (int i = 0; i < c; ++i) pts[i] = POINT{Sat(MapX(s, pts[i].x)), Sat(MapY(s, pts[i].y))};
  return TRUE;
}
BOOL WINAPI DPtoLP(HDC hdc, LPPOINT pts, int c) {
  DC_OR(FALSE);
  if (pts == nullptr || c < 0) return FALSE;
  for (int i = 0; i < c; ++i) pts[i] = POINT{Sat(UnmapX(s, pts[i].x)), Sat(UnmapY(s, pts[i].y))};
  return TRUE;
}

// ---------------------------------------------------------------------------
// Clipping: one device rectangle.
static RECT DeviceRect(const DCState& s, int l, int t, int r, int b) {
  int64_t x0 = MapX(s, l), x1 = MapX(s, r), y0 = MapY(s, t), y1 = MapY(s, b);
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  return RECT{Sat(x0), Sat(y0), Sat(x1), Sat(y1)};
}

// With no clip set, the whole surface counts as one simple region.
static int ClipResult(const DCState& s) {
  if (!s.hasClip) return SIMPLEREGION;
  return (s.clip.left >= s.clip.right || s.clip.top >= s.clip.bottom) ? NULLREGION : SIMPLEREGION;
}

// Intersects in device coordinates. Once the clip is empty, later intersections keep it empty.
int WINAPI IntersectClipRect(HDC hdc, int l, int t, int r, int b) {
  DC_OR(ERROR);
  RECT d = DeviceRect(s, l, t, r, b);
  if (!s.hasClip) {
    s.clip = d;
    s.hasClip = true;
  } else {
    s.clip.left = std::max(s.clip.left, d.left);
    s.clip.top = std::max(s.clip.top, d.top);
    s.clip.right = std::min(s.clip.right, d.right);
    s.clip.bottom = std::min(s.clip.bottom, d.bottom);
  }
  return ClipResult(s);
}

// A null region removes the clip. A region with no shape gives an empty clip, reported as
// NULLREGION.
int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn) {
  DC_OR(ERROR);
  if (hrgn == nullptr) {
    s.hasClip = false;
    return SIMPLEREGION;
  }
  auto r = Lookup<RegionObj>(hrgn, Kind::Region);
  if (!r) return ERROR;
  // Regions are in device coordinates; the clip keeps their bounding box.
  RECT box = r->shape ? ShapeBox(*r->shape) : RECT{0, 0, 0, 0};
  s.hasClip = true;
  s.clip = box;
  return ClipResult(s);
}

int WINAPI GetClipBox(HDC hdc, LPRECT rc) {
  DC_OR(ERROR);
  if (rc == nullptr) return ERROR;
  Surface sf = MakeSurface(*dc);
  // The device box is the bitmap bounds cut by the clip. Each corner is then mapped back to
  // logical units on its own.
  int w = s.bitmap ? s.bitmap->width : 0, h = s.bitmap ? s.bitmap->height : 0;
  RECT d{0, 0, w, h};
  if (s.hasClip) {
    d.left = std::max(d.left, s.clip.left);
    d.top = std::max(d.top, s.clip.top);
    d.right = std::min(d.right, s.clip.right);
    d.bottom = std::min(d.bottom, s.clip.bottom);
  }
  (void)sf;
  if (d.left >= d.right || d.top >= d.bottom) {
    *rc = RECT{0, 0, 0, 0};
    return NULLREGION;
  }
  *rc = RECT{Sat(UnmapX(s, d.left)), Sat(UnmapY(s, d.top)), Sat(UnmapX(s, d.right)), Sat(UnmapY(s, d.bottom))};
  return SIMPLEREGION;
}

// ---------------------------------------------------------------------------
// Saved states
int WINAPI SaveDC(HDC hdc) {
  DC_OR(0);
  std::lock_guard<std::mutex> g(TableLock());
  dc->saved.push_back(s);
  return static_cast<int>(dc->saved.size());
}

BOOL WINAPI RestoreDC(HDC hdc, int n) {
  DC_OR(FALSE);
  std::lock_guard<std::mutex> g(TableLock());
  int depth = static_cast<int>(dc->saved.size());
  // A positive n is a 1-based depth and a negative n counts back from the top. For example, at
  // depth 3, n = -1 gives index 2, and n = 2 gives index 1 with one state left saved.
  int index = n < 0 ? depth + n : n - 1;  // index of the state to restore
  if (n == 0 || index < 0 || index >= depth) return FALSE;
  DCState next = dc->saved[static_cast<size_t>(index)];
  dc->saved.resize(static_cast<size_t>(index));
  // Objects deleted since the save fall back to the stock defaults; a bitmap
  // now selected elsewhere is not taken back.
  auto alive = [](const std::shared_ptr<Object>& o) {
    // Matching the object pointer, not only the handle, confirms that the exact saved object is
    // still registered.
    return o && LookupLocked(reinterpret_cast<void*>(o->handle)) == o;
  };
  if (!alive(next.pen)) next.pen = StockPen(BLACK_PEN);
  if (!alive(next.brush)) next.brush = StockBrush(WHITE_BRUSH);
  if (!alive(next.font)) next.font = StockFont(SYSTEM_FONT);
  if (!alive(next.bitmap) || (next.bitmap != s.bitmap && !next.bitmap->stock && next.bitmap->owner != nullptr &&
                              next.bitmap->owner != dc.get()))
    next.bitmap = s.bitmap;
  // The current selections are released before the restored ones are held, so selection counts
  // stay balanced.
  DeselectAll(*dc, s);
  Hold(next.pen.get());
  Hold(next.brush.get());
  Hold(next.font.get());
  Hold(next.bitmap.get());
  if (!next.bitmap->stock) next.bitmap->owner = dc.get();
  s = next;
  return TRUE;
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
  DC_OR(0);
  switch (index) {
    case HORZRES: {
      std::lock_guard<std::mutex> g(TableLock());
      return s.bitmap ? s.bitmap->width : 0;
    }
    case VERTRES: {
      std::lock_guard<std::mutex> g(TableLock());
      return s.bitmap ? s.bitmap->height : 0;
    }
    // Size in millimetres at a fixed 96 dpi, the same value as LOGPIXELSX, rounded to nearest. For
    // example, a width of 1920 gives (487680 + 480) / 960 = 508.
    case HORZSIZE: {
      std::lock_guard<std::mutex> g(TableLock());
      return s.bitmap ? (s.bitmap->width * 254 + 480) / 960 : 0;
    }
    case VERTSIZE: {
      std::lock_guard<std::mutex> g(TableLock());
      return s.bitmap ? (s.bitmap->height * 254 + 480) / 960 : 0;
    }
    case BITSPIXEL:
      return 32;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return -1;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    default:
      return 0;
  }
}
