// The GDI owners against real GDI objects of this process.
#include "desktop/gdi_owners.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace skarvell {
namespace {

// GetObjectType answers 0 for a handle that no longer names an object.
bool alive(HGDIOBJ object) { return GetObjectType(object) != 0; }

TEST(GdiOwners, AnObjectIsDeletedOnceWhenItsLastOwnerGoes) {
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(4, 5, 6));
  ASSERT_TRUE(brush != nullptr && pen != nullptr);
  {
    GdiBrush first(brush);
    GdiBrush second(std::move(first));  // the owner moves, the brush stays
    EXPECT_FALSE(first);
    EXPECT_TRUE(alive(brush));
    GdiPen owner(pen);
    GdiBrush third;
    third = std::move(second);
    EXPECT_EQ(third.get(), brush);
    owner.reset();  // deleted at once, and not again by the destructor
    EXPECT_FALSE(alive(pen));
    EXPECT_TRUE(alive(brush));
  }
  EXPECT_FALSE(alive(brush));
}

TEST(GdiOwners, ASelectionPutsBackWhatTheContextHadBefore) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  const HGDIOBJ before = GetCurrentObject(dc, OBJ_FONT);
  GdiFont font(CreateFontW(-16, 0, 0, 0, 400, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Segoe UI"));
  GdiBitmap bitmap(CreateCompatibleBitmap(dc, 4, 4));
  ASSERT_TRUE(font && bitmap);
  {
    GdiSelection chosen(dc, font.get());
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font.get());
    {
      GdiSelection picture(dc, bitmap.get());
      EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), bitmap.get());
    }
    EXPECT_NE(GetCurrentObject(dc, OBJ_BITMAP), bitmap.get());
  }
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), before);
  DeleteDC(dc);
}

}  // namespace
}  // namespace skarvell
