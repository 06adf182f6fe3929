// Calls Dravelin: the rounding export, and a marker drawn into a memory
// device context of the device-context layer.
#include <cstdio>

#include <dravelin/dravelin.h>

// Checks an installed Dravelin from outside: halves must round away from zero, a null device
// context must be refused, and a pentagon drawn at (20, 20) into a 40x40 bitmap must leave some
// pure red pixel. Each failed check prints one line, and the exit code is 1 if any failed.
int main() {
  int failures = 0;
  if (UserRound(2.5) != 3 || UserRound(-2.5) != -3 || UserRound(1.49) != 1) {
    std::puts("UserRound gave a wrong result");
    ++failures;
  }
  if (VXDrawLeftPentagon(nullptr, 10, 10, RGB(255, 0, 0)) != FALSE) {
    std::puts("a null device context was accepted");
    ++failures;
  }
  HDC screen = CreateCompatibleDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // A 32-bit colour bitmap lets GetPixel return the exact RGB(255, 0, 0) that the scan below
  // compares against.
  HBITMAP bitmap = CreateBitmap(40, 40, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  int red = 0;
  if (VXDrawLeftPentagon(dc, 20, 20, RGB(255, 0, 0)) == FALSE) {
    std::puts("VXDrawLeftPentagon failed");
    ++failures;
  }
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if (GetPixel(dc, x, y) == RGB(255, 0, 0)) ++red;
  if (red == 0) {
    std::puts("the marker drew nothing");
    ++failures;
  }
  // The original object goes back into the DC first, because the bitmap should not be deleted
  // while it is still selected.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  DeleteDC(screen);
  std::printf("UserRound(2.5) = %d, marker pixels = %d\n", static_cast<int>(UserRound(2.5)), red);
  return failures == 0 ? 0 : 1;
}
