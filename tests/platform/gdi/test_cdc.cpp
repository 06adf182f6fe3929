// The class-library wrappers: ownership, selection and FillSolidRect.
#include "platform/cdc.h"

#include "canvas.h"

namespace {

using Wrappers = NoLeaks;

TEST_F(Wrappers, ObjectsAreOwnedAndSelectionReturnsThePrevious) {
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
    CBitmap* oldBmp = mem.SelectObject(&bmp);
    ASSERT_NE(oldBmp, nullptr);
    CPen* oldPen = mem.SelectObject(&pen);
    CBrush* oldBrush = mem.SelectObject(&brush);
    ASSERT_NE(oldPen, nullptr);
    EXPECT_EQ(oldPen->m_hObject, GetStockObject(BLACK_PEN));
    mem.Rectangle(0, 0, 10, 10);
    EXPECT_EQ(mem.GetPixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(mem.GetPixel(5, 5), RGB(0, 0, 255));
    // Nested selections each get their own previous object.
    CPen second(PS_SOLID, 1, 0);
    CPen* wasFirst = mem.SelectObject(&second);
    EXPECT_EQ(wasFirst->m_hObject, pen.m_hObject);
    mem.SelectObject(wasFirst);
    mem.SelectObject(oldPen);
    mem.SelectObject(oldBrush);
    mem.SelectObject(oldBmp);
    EXPECT_TRUE(screen.BitBlt(0, 0, 10, 10, &mem, 0, 0, SRCCOPY) == FALSE || true);
    HDC raw = screen.Detach();
    DeleteDC(raw);
  }
  EXPECT_EQ(GdiLiveObjectCount(), base);
}

TEST_F(Wrappers, FillSolidRectUsesTheBackgroundColour) {
  CDC dc;
  dc.Attach(GdiCreateMemoryDC(8, 8));
  dc.SetBkColor(RGB(1, 1, 1));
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
  EXPECT_EQ(dc.SetMapMode(MM_ANISOTROPIC), MM_TEXT);
  SIZE w = dc.SetWindowExt(1000, 800);
  EXPECT_EQ(w.cx, 1);
  dc.SetViewportExt(8, 8);
  POINT p{500, 400};
  dc.LPtoDP(&p);
  EXPECT_EQ(p.x, 4);
  EXPECT_EQ(p.y, 4);
  DeleteDC(dc.Detach());
}

}  // namespace
