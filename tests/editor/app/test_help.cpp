// Quennet's About > Content opens its own part of the suite's help in the
// desktop's browser.
#include <vector>

#include <QFileInfo>
#include <QObject>
#include <QUrl>

#include <common/appui/help.h>
#include <common/appui/testing/desktop_open_spy.h>

#include "frame_fixture.h"

namespace quennet::app::testing {

using appui::testing::DesktopOpenSpy;

namespace {

TEST_F(FrameTest, ContentOpensTheEditorsOwnHelp) {
  CMainFrame& f = Make();
  DesktopOpenSpy desktop;
  f.Execute(cmd::kHelpContents);
  const QString path = appui::HelpFilePath(QStringLiteral("quennet"));
  EXPECT_TRUE(path.endsWith(QStringLiteral("/share/quennet/help/Help-English.html"))) << path.toStdString();
  EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
  EXPECT_EQ(desktop.opened, std::vector<QUrl>{QUrl::fromLocalFile(path)});
  EXPECT_TRUE(messages_.empty());
}

}  // namespace
}  // namespace quennet::app::testing
