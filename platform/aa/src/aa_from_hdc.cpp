// Graphics on the bitmap of a memory device context.
#include "platform/aa/aa_graphics.h"

namespace plat::aa {

std::unique_ptr<Graphics> Graphics::FromHDC(HDC hdc) {
  if (!hdc) return nullptr;
  GdiPixels px{};
  if (!GdiGetDCPixels(hdc, &px) || !px.bits) return nullptr;
  // A monochrome bitmap exposes 32-bit pixels too, but may hold only black
  // and white: smoothed drawing has no place there.
  const auto bitmap = static_cast<HBITMAP>(GetCurrentObject(hdc, OBJ_BITMAP));
  if (GdiGetBitmapBitsPerPixel(bitmap) != 32) return nullptr;
  return std::make_unique<Graphics>(px);
}

}  // namespace plat::aa
