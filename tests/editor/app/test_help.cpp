// Quennet's About > Content opens its own part of the suite's help in the
// desktop's browser.
#include <vector>

#include <QDesktopServices>
#include <QFileInfo>
#include <QObject>
#include <QUrl>

#include <appui/help.h>

#include "frame_fixture.h"

namespace quennet::app::testing {

// Stands for the desktop's handler of opened files.
class DesktopOpenSpy : public QObject {
  Q_OBJECT
 public:
  std::vector<QUrl> opened;
  Q_INVOKABLE void Open(const QUrl& url) { opened.push_back(url); }
};

namespace {

TEST_F(FrameTest, ContentOpensTheEditorsOwnHelp) {
  CMainFrame& f = Make();
  DesktopOpenSpy desktop;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "Open");
  f.Execute(cmd::kHelpContents);
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  const QString path = appui::HelpFilePath(QStringLiteral("quennet"));
  EXPECT_TRUE(path.endsWith(QStringLiteral("/share/quennet/help/Help-English.html"))) << path.toStdString();
  EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
  EXPECT_EQ(desktop.opened, std::vector<QUrl>{QUrl::fromLocalFile(path)});
  EXPECT_TRUE(messages_.empty());
}

}  // namespace
}  // namespace quennet::app::testing

#include "test_help.moc"
