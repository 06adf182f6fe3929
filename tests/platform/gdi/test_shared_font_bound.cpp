// The table of shared fonts is bounded: past the bound a caller gets null
// and makes a font of its own. A program of its own, since filling the
// table stays for the life of the process.
#include <gtest/gtest.h>

#include "platform/gdi/cdc.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_bits.h"

namespace {

TEST(SharedFonts, AreBounded) {
  int kept = 0;
  bool refused = false;
  for (int height = 200; height < 400 && !refused; ++height) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfFaceName[0] = L'A';
    if (GdiSharedFont(&lf) == nullptr) {
      refused = true;
    } else {
      ++kept;
    }
  }
  EXPECT_TRUE(refused);
  EXPECT_LE(kept, 64);

  // A shared selection past the bound makes and deletes a font of its own.
  CDC dc;
  ASSERT_TRUE(dc.Attach(GdiCreateMemoryDC(20, 20)));
  const size_t live = GdiLiveObjectCount();
  {
    const CSelectedFont font(&dc, CFont::MakeLogFont(41, L"Arial"), CSelectedFont::kShared);
    EXPECT_TRUE(font.ok());
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font.handle());
    EXPECT_EQ(GdiLiveObjectCount(), live + 1);
  }
  EXPECT_EQ(GdiLiveObjectCount(), live);
  DeleteDC(dc.Detach());
}

}  // namespace
