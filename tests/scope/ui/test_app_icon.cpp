// The application icon: every size of the icon theme from the program's
// resources, shown by the windows and the About box.
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include "scope/ui/dialogs.h"
#include "scope/ui/startup.h"

namespace {

// Restores the application's icon after each test.
class AppIconTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = QApplication::windowIcon(); }
  void TearDown() override { QApplication::setWindowIcon(saved_); }
  QIcon saved_;
};

TEST_F(AppIconTest, EverySizeComesFromTheResources) {
  const QIcon icon = scope::ui::BrisoltIcon();
  ASSERT_FALSE(icon.isNull()) << "the icon resources were not linked in";
  const QList<QSize> sizes = icon.availableSizes();
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    EXPECT_TRUE(sizes.contains(QSize(size, size)));
    // Each size is its own drawing, not a scaled neighbour: the pixmap
    // asked for has exactly that size, an opaque centre (the screen) and
    // transparent corners.
    const QImage image = icon.pixmap(QSize(size, size)).toImage();
    ASSERT_EQ(image.size(), QSize(size, size));
    EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
  }
}

TEST_F(AppIconTest, AboutBoxAndWindowsShowTheApplicationIcon) {
  QApplication::setWindowIcon(scope::ui::BrisoltIcon());
  scope::ui::CAboutDlg about(nullptr);
  EXPECT_FALSE(about.windowIcon().isNull());
  auto* label = about.findChild<QLabel*>(QStringLiteral("applicationIcon"));
  ASSERT_NE(label, nullptr);
  const QPixmap shown = label->pixmap();
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown.size(), QSize(32, 32));
  EXPECT_EQ(shown.toImage(), scope::ui::BrisoltIcon().pixmap(32, 32).toImage());
}

TEST_F(AppIconTest, AboutBoxWithoutAnIconStillOpens) {
  QApplication::setWindowIcon(QIcon());
  scope::ui::CAboutDlg about(nullptr);
  auto* label = about.findChild<QLabel*>(QStringLiteral("applicationIcon"));
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->pixmap().isNull());
}

}  // namespace
