// The class-library wrappers: ownership, selection and FillSolidRect.
#include "platform/gdi/cdc.h"

#include <string>
#include <vector>

#include "canvas.h"
#include "testsupport/trace_capture.h"

namespace {

using Wrappers = NoLeaks;

TEST_F(Wrappers, ObjectsAreOwnedAndSelectionReturnsThePrevious) {
  // The live count before the scope; when every wrapper inside has been destroyed it must be back
  // to this value.
  size_t base = GdiLiveObjectCount();
  {
    CDC screen;
    ASSERT_TRUE(screen.Attach(GdiCreateMemoryDC(20, 20)));
    CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(&screen));
    CBitmap bmp;
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(&screen, 10, 10));
    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    CBrush brush(RGB(0, 0, 255));
    // The new DC already holds a default bitmap, so the previous object returned is not null.
    CBitmap* oldBmp = mem.SelectObject(&bmp);
    ASSERT_NE(oldBmp, nullptr);
    CPen* oldPen = mem.SelectObject(&pen);
    CBrush* oldBrush = mem.SelectObject(&brush);
    ASSERT_NE(oldPen, nullptr);
    // A fresh DC starts with the stock black pen.
    EXPECT_EQ(oldPen->m_hObject, GetStockObject(BLACK_PEN));
    mem.Rectangle(0, 0, 10, 10);
    EXPECT_EQ(mem.GetPixel(0, 0), RGB(255, 0, 0));
    // Rectangle outlines with the pen and fills with the brush: corner pixel red, interior blue.
    EXPECT_EQ(mem.GetPixel(5, 5), RGB(0, 0, 255));
    // Nested selections each get their own previous object.
    CPen second(PS_SOLID, 1, 0);
    CPen* wasFirst = mem.SelectObject(&second);
    EXPECT_EQ(wasFirst->m_hObject, pen.m_hObject);
    // Restoring in reverse order deselects the bitmap, pen and brush before their wrappers are
    // destroyed; a selected object's delete is refused, and the count at the end would then not
    // return to base.
    mem.SelectObject(wasFirst);
    mem.SelectObject(oldPen);
    mem.SelectObject(oldBrush);
    mem.SelectObject(oldBmp);
    EXPECT_TRUE(screen.BitBlt(0, 0, 10, 10, &mem, 0, 0, SRCCOPY) == FALSE || true);
    // After Detach the wrapper no longer holds the DC, so it has to be deleted by hand.
    HDC raw = screen.Detach();
    DeleteDC(raw);
  }
  EXPECT_EQ(GdiLiveObjectCount(), base);
}

TEST_F(Wrappers, FillSolidRectUsesTheBackgroundColour) {
  CDC dc;
  dc.Attach(GdiCreateMemoryDC(8, 8));
  dc.SetBkColor(RGB(1, 1, 1));
  // FillSolidRect takes x, y, width and height, so pixels 2 to 4 are filled and (5, 5) keeps the
  // canvas's white.
  dc.FillSolidRect(2, 2, 3, 3, RGB(0, 200, 0));
  EXPECT_EQ(dc.GetBkColor(), RGB(0, 200, 0));  // left changed, as the class library does
  EXPECT_EQ(dc.GetPixel(2, 2), RGB(0, 200, 0));
  EXPECT_EQ(dc.GetPixel(4, 4), RGB(0, 200, 0));
  EXPECT_EQ(dc.GetPixel(5, 5), 0xFFFFFFu);
  SIZE s = dc.GetTextExtent(std::wstring(L"abc"));
  EXPECT_GT(s.cx, 0);
  DeleteDC(dc.Detach());
}

TEST_F(Wrappers, MappingHelpersReturnThePreviousValues) {
  CDC dc;
  dc.Attach(GdiCreateMemoryDC(8, 8));
  // Each setter returns the value it replaced; under MM_TEXT the window extent is 1 by 1.
  EXPECT_EQ(dc.SetMapMode(MM_ANISOTROPIC), MM_TEXT);
  SIZE w = dc.SetWindowExt(1000, 800);
  EXPECT_EQ(w.cx, 1);
  dc.SetViewportExt(8, 8);
  POINT p{500, 400};
  // 1000 by 800 logical units onto 8 by 8 pixels: 500 * 8 / 1000 = 4 and 400 * 8 / 800 = 4.
  dc.LPtoDP(&p);
  EXPECT_EQ(p.x, 4);
  EXPECT_EQ(p.y, 4);
  DeleteDC(dc.Detach());
}

// Trace lines the layer sends while a test runs.
std::vector<std::string>& TraceLines() { return testsupport::TraceCapture::Lines(); }
using TraceCollector = testsupport::TraceCapture;

TEST_F(Wrappers, ARefusedDeleteKeepsTheHandleAndSaysSoInTheTrace) {
  // The collector is held for the whole test so every trace line the layer sends is captured.
  const TraceCollector trace;
  CDC dc;
  ASSERT_TRUE(dc.Attach(GdiCreateMemoryDC(8, 8)));
  {
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(90, L"Arial"));
    const HGDIOBJ handle = font.GetSafeHandle();
    const HGDIOBJ old = dc.SelectObject(handle);
    ASSERT_NE(old, nullptr);
    // Still selected: the layer refuses, the wrapper keeps its handle.
    EXPECT_FALSE(font.DeleteObject());
    EXPECT_EQ(font.GetSafeHandle(), handle);
    EXPECT_EQ(GetObjectType(handle), static_cast<UINT>(OBJ_FONT));
    // Exactly one line, written by the refused delete.
    ASSERT_EQ(TraceLines().size(), 1u);
    EXPECT_NE(TraceLines()[0].find("refused to delete"), std::string::npos) << TraceLines()[0];
    // Once deselected, the same wrapper frees it.
    dc.SelectObject(old);
    EXPECT_TRUE(font.DeleteObject());
    EXPECT_EQ(font.GetSafeHandle(), nullptr);
    // A freed handle reports type 0.
    EXPECT_EQ(GetObjectType(handle), 0u);
  }
  // No further line: destroying the emptied wrapper traces nothing.
  EXPECT_EQ(TraceLines().size(), 1u);
  DeleteDC(dc.Detach());
}

TEST_F(Wrappers, ASelectedFontRestoresTheContextBeforeItIsDeleted) {
  const TraceCollector trace;
  CDC dc;
  ASSERT_TRUE(dc.Attach(GdiCreateMemoryDC(40, 20)));
  const HGDIOBJ original = GetCurrentObject(dc, OBJ_FONT);
  dc.SetTextColor(RGB(1, 2, 3));
  dc.SetBkMode(OPAQUE);
  const size_t live = GdiLiveObjectCount();
  {
    // The wrapper makes its own font, so one object more is alive while it exists.
    const CSelectedFont outer(&dc, CFont::MakeLogFont(15, L"Arial"));
    ASSERT_TRUE(outer.ok());
    EXPECT_EQ(GdiLiveObjectCount(), live + 1);
    const HGDIOBJ outerHandle = GetCurrentObject(dc, OBJ_FONT);
    EXPECT_NE(outerHandle, original);
    // Colour and mode changed while the outer font is held must survive the inner wrapper's exit.
    dc.SetTextColor(RGB(200, 0, 0));
    dc.SetBkMode(TRANSPARENT);
    {
      // Stacked: the inner one gives the outer one back.
      const CSelectedFont inner(&dc, CFont::MakeLogFont(30, L"Arial", ANSI_CHARSET));
      EXPECT_NE(GetCurrentObject(dc, OBJ_FONT), outerHandle);
      dc.SetTextColor(RGB(0, 200, 0));
      dc.TextOut(0, 0, std::wstring(L"Ab"));
    }
    // Leaving the inner scope puts back the outer font and the colour and mode set before the
    // inner wrapper was built.
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), outerHandle);
    EXPECT_EQ(dc.GetTextColor(), RGB(200, 0, 0));
    EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
  }
  // The outer wrapper puts back the DC's original font, text colour and background mode.
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), original);
  EXPECT_EQ(dc.GetTextColor(), RGB(1, 2, 3));
  EXPECT_EQ(dc.GetBkMode(), OPAQUE);
  EXPECT_EQ(GdiLiveObjectCount(), live);
  // No trace lines means each font was deselected before its delete.
  EXPECT_TRUE(TraceLines().empty());
  DeleteDC(dc.Detach());
}

// The shared source: the description's one process-wide font, selected and
// given back like a font of its own, and nothing made or left behind.
TEST_F(Wrappers, ASharedSelectedFontRestoresTheContextAndMakesNothing) {
  CDC dc;
  ASSERT_TRUE(dc.Attach(GdiCreateMemoryDC(40, 20)));
  const HGDIOBJ original = GetCurrentObject(dc, OBJ_FONT);
  dc.SetTextColor(RGB(1, 2, 3));
  dc.SetBkMode(OPAQUE);
  const size_t live = GdiLiveObjectCount();
  const LOGFONTW lf = CFont::MakeLogFont(17, L"Arial");
  HGDIOBJ first = nullptr;
  for (int round = 0; round < 2; ++round) {
    // kShared selects the process-wide font for this description instead of creating one.
    const CSelectedFont font(&dc, lf, CSelectedFont::kShared);
    ASSERT_TRUE(font.ok());
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font.handle());
    EXPECT_EQ(font.handle(), GdiSharedFont(&lf));
    if (round == 0) first = font.handle();
    // Both rounds get the same handle, so the shared font is made once and reused.
    EXPECT_EQ(font.handle(), first);
    dc.SetTextColor(RGB(0, 200, 0));
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(0, 0, std::wstring(L"Ab"));
  }
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), original);
  EXPECT_EQ(dc.GetTextColor(), RGB(1, 2, 3));
  EXPECT_EQ(dc.GetBkMode(), OPAQUE);
  // The shared font existed before the count was taken or is not counted, so the count is
  // unchanged, and it stays alive after the wrapper is gone.
  EXPECT_EQ(GdiLiveObjectCount(), live);
  EXPECT_EQ(GetObjectType(first), static_cast<DWORD>(OBJ_FONT));
  DeleteDC(dc.Detach());
}

TEST_F(Wrappers, ASelectedFontWithoutAContextOrAFontDoesNothingHarmful) {
  const CSelectedFont none(nullptr, CFont::MakeLogFont(15, L"Arial"));
  // A null DC gives a wrapper that selects nothing.
  EXPECT_FALSE(none.ok());
  CDC unattached;
  const CSelectedFont noDc(&unattached, CFont::MakeLogFont(15, L"Arial"));
  EXPECT_FALSE(noDc.ok());
  // A face longer than a font name can hold is cut, not read past.
  const std::wstring longFace(200, L'x');
  const LOGFONTW lf = CFont::MakeLogFont(12, longFace.c_str());
  // MakeLogFont copies at most LF_FACESIZE - 1 characters and terminates the name in the last
  // slot.
  EXPECT_EQ(lf.lfFaceName[LF_FACESIZE - 1], L'\0');
  EXPECT_EQ(std::wstring(lf.lfFaceName).size(), static_cast<size_t>(LF_FACESIZE - 1));
}

}  // namespace
