// The smaller gaps of the application shell: the view takes the focus and
// opens its menu from the keyboard, Enter closes the channel setup dialog, a
// language folder too deep for the finder is reported in a message box, a
// document opened while the program runs goes to the running program, and
// the FFT panel follows the model while it is open.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocalSocket>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <common/format/format.h>
#include <common/lang/filefindext.h>
#include <scope/messages/frame_link.h>

#include "fake_model.h"
#include "frame_fixture.h"
#include "scope/ui/dialogs.h"
#include "scope/ui/main_view.h"
#include "scope/ui/my_edit.h"
#include "scope/ui/panel_fft.h"
#include "scope/ui/single_instance.h"
#include "texts_fixture.h"

namespace scope::ui::testing {
namespace {

void KeyWith(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(w, &press);
}

// Closes the next pop-up menu and tells how many opened.
struct MenuWatch {
  int shown = 0;
  void Arm() {
    QTimer::singleShot(0, [this] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        ++shown;
        menu->close();
      }
    });
  }
};

TEST(ShellView, TakesTheFocusAndOpensItsMenuFromTheKeyboard) {
  FakeModel model;
  CBrisoltView view;
  view.SetModel(&model);
  view.resize(400, 300);
  EXPECT_EQ(view.focusPolicy() & Qt::ClickFocus, Qt::ClickFocus);
  EXPECT_EQ(view.focusPolicy() & Qt::TabFocus, Qt::TabFocus);
  view.show();
  view.activateWindow();
  QApplication::processEvents();
  const QPoint at(100, 100);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), view.mapToGlobal(QPointF(at)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), view.mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &release);
  QApplication::processEvents();
  if (QApplication::focusWidget() == nullptr) GTEST_SKIP() << "the platform gives no window the focus";
  EXPECT_TRUE(view.hasFocus()) << "a click gives the view the focus";

  MenuWatch watch;
  watch.Arm();
  KeyWith(&view, Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(watch.shown, 1);
  watch.Arm();
  QContextMenuEvent fromKey(QContextMenuEvent::Keyboard, at, view.mapToGlobal(at));
  QApplication::sendEvent(&view, &fromKey);  // the menu key
  EXPECT_EQ(watch.shown, 2);
  // F10 alone and other keys open nothing.
  watch.Arm();
  KeyWith(&view, Qt::Key_F10);
  KeyWith(&view, Qt::Key_F9, Qt::ShiftModifier);
  QApplication::processEvents();
  EXPECT_EQ(watch.shown, 2);
}

class ShellTest : public BuiltInTextsTest {
 protected:
  FakeModel model;
};

TEST_F(ShellTest, EnterClosesTheChannelSetupDialog) {
  CDlgCHSetup dlg(1, &model, &table);
  dlg.show();
  QApplication::processEvents();
  ASSERT_TRUE(dlg.isVisible());
  KeyWith(dlg.BandwidthList(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // Nothing is posted by closing.
  EXPECT_TRUE(link.Take().empty());
  // Escape still cancels.
  CDlgCHSetup other(0, &model, &table);
  other.show();
  QApplication::processEvents();
  KeyWith(&other, Qt::Key_Escape);
  EXPECT_FALSE(other.isVisible());
  EXPECT_EQ(other.result(), QDialog::Rejected);
}

TEST_F(ShellTest, TheFFTPanelFollowsTheModel) {
  model.fftCentre = 500;
  CWndFFTSetup fft(&model, &table);
  link.Take();
  EXPECT_EQ(fft.CentreEdit()->text().toStdString(), FormatFrequency(500.0));
  // A setup re-read or an Autosetup changes the model behind the panel.
  model.fftSpans = {"1Hz", "2Hz", "5Hz", "10Hz"};
  model.fftSpan = 3;
  model.fftCentre = 7500;
  model.mathScales = {"10mV", "20mV"};
  model.mathScale = 0;
  model.fftWindow = 3;
  fft.FollowModel();
  ASSERT_EQ(fft.SpanList()->count(), 4);
  EXPECT_EQ(fft.SpanList()->itemText(3).toStdString(), "10Hz");
  EXPECT_EQ(fft.SpanList()->currentIndex(), 3);
  EXPECT_EQ(fft.ScaleList()->count(), 2);
  EXPECT_EQ(fft.ScaleList()->currentIndex(), 0);
  EXPECT_EQ(fft.WindowList()->currentIndex(), 3);
  EXPECT_EQ(fft.CentreEdit()->text().toStdString(), FormatFrequency(7500.0));
  // A centre the user is typing stays until it is applied.
  fft.CentreEdit()->setText(QStringLiteral("12"));
  fft.CentreEdit()->setModified(true);
  model.fftCentre = 9000;
  fft.FollowModel();
  EXPECT_EQ(fft.CentreEdit()->text().toStdString(), "12");
  // Following posts nothing, and it runs by itself while the panel is open.
  EXPECT_TRUE(link.Take().empty());
  fft.CentreEdit()->SetText(FormatFrequency(9000.0));
  model.fftSpan = 1;
  QTimer wait;
  wait.setSingleShot(true);
  wait.start(CWndFFTSetup::kFollowMs * 5);
  while (wait.isActive() && fft.SpanList()->currentIndex() != 1)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  EXPECT_EQ(fft.SpanList()->currentIndex(), 1);
  EXPECT_TRUE(link.Take().empty());
}

class FinderBoxTest : public FrameTest {};

TEST_F(FinderBoxTest, ALanguageFolderTooDeepForTheFinderIsReportedInABox) {
  // More folders side by side than the finder's queue holds.
  for (int i = 0; i < CFileFindExt::kQueueSlots; ++i)
    ASSERT_TRUE(QDir(langDir.path()).mkdir(QStringLiteral("d%1").arg(i)));
  Make();
  EXPECT_EQ(messages, std::vector<std::string>{CFileFindExt::kQueueFullMessage});
}

TEST_F(FinderBoxTest, AnOrdinaryLanguageFolderShowsNoBox) {
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(QDir(langDir.path()).mkdir(QStringLiteral("d%1").arg(i)));
  Make();
  EXPECT_TRUE(messages.empty());
}

// ---------------------------------------------------------------- one instance

class InstanceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QString Name() const { return QDir(dir.path()).filePath(QStringLiteral("instance")); }
  // Runs the event loop until `done` or a second has passed.
  template <typename Done>
  static void Until(Done done) {
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(1000);
    while (wait.isActive() && !done()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  }
  QTemporaryDir dir;
};

TEST_F(InstanceTest, ALaterStartHandsItsDocumentToTheRunningProgram) {
  CInstanceChannel running;
  ASSERT_TRUE(running.Listen(Name()));
  std::vector<QString> got;
  QObject::connect(&running, &CInstanceChannel::documentArrived, [&](const QString& p) { got.push_back(p); });
  const QString doc = QStringLiteral("/home/user/Messungen/Prüfung 1.spj");
  EXPECT_TRUE(HandToRunningInstance(Name(), doc));
  Until([&] { return !got.empty(); });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], doc);
  // A second start is taken as well.
  EXPECT_TRUE(HandToRunningInstance(Name(), QStringLiteral("/tmp/b.spj")));
  Until([&] { return got.size() == 2; });
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], QStringLiteral("/tmp/b.spj"));
}

TEST_F(InstanceTest, WithoutARunningProgramTheStartGoesOn) {
  EXPECT_FALSE(HandToRunningInstance(Name(), QStringLiteral("/tmp/a.spj"), 200));
  // A name left behind by a program that ended without closing it.
  {
    CInstanceChannel gone;
    ASSERT_TRUE(gone.Listen(Name()));
  }
  QFile stale(Name());
  if (!stale.exists()) {
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));  // what a crash leaves
    stale.close();
  }
  CInstanceChannel next;
  EXPECT_TRUE(next.Listen(Name()));
  // While one listens, a second listener is refused: it never steals the name.
  CInstanceChannel third;
  EXPECT_FALSE(third.Listen(Name()));
}

TEST_F(InstanceTest, AnOverlongOrUnfinishedLineIsDropped) {
  CInstanceChannel running;
  ASSERT_TRUE(running.Listen(Name()));
  std::vector<QString> got;
  QObject::connect(&running, &CInstanceChannel::documentArrived, [&](const QString& p) { got.push_back(p); });
  {
    QLocalSocket s;
    s.connectToServer(Name());
    ASSERT_TRUE(s.waitForConnected(1000));
    s.write(QByteArray(CInstanceChannel::kMaxLine + 10, 'a'));
    s.write("\n");
    ASSERT_TRUE(s.waitForBytesWritten(1000));
    Until([&] { return s.state() == QLocalSocket::UnconnectedState; });
    EXPECT_EQ(s.state(), QLocalSocket::UnconnectedState) << "the listener drops the caller";
  }
  {
    QLocalSocket s;
    s.connectToServer(Name());
    ASSERT_TRUE(s.waitForConnected(1000));
    s.write("/tmp/no-end-of-line.spj");
    ASSERT_TRUE(s.waitForBytesWritten(1000));
    s.disconnectFromServer();
  }
  QApplication::processEvents();
  Until([] { return false; });  // give the listener its turn
  EXPECT_TRUE(got.empty());
  // And it still serves the next start.
  EXPECT_TRUE(HandToRunningInstance(Name(), QStringLiteral("/tmp/c.spj")));
  Until([&] { return !got.empty(); });
  EXPECT_EQ(got, std::vector<QString>{QStringLiteral("/tmp/c.spj")});
}

// The channel's name follows the display: different displays, however
// they are spelt, never share a name, and no display name reaches outside
// the folder the name lies in.
TEST(InstanceName, EveryDisplayHasItsOwnNameInsideTheFolder) {
  const std::pair<QByteArray, QByteArray> displays[] = {
      {"", ""},
      {":0", ""},
      {":1", ""},
      {":0.0", ""},
      {"_3a0", ""},
      {"localhost:10.0", ""},
      {"", "wayland-0"},
      {"", "wayland-1"},
      {":0", "wayland-0"},
      {"aw1", ""},
      {"a", "1"},
      {"../../../etc/passwd", ""},
      {"unix:/tmp/.X11-unix/X0", ""},
      {"", "/run/user/1000/wayland-0"},
      {"a\nb\x01", "\xc3\xa4"},
      {QByteArray(300, ':'), ""},
      {QByteArray(300, ':'), "w"},
  };
  const QString folder = QFileInfo(InstanceSocketName(QString())).path();
  std::set<QString> names;
  for (const auto& [x, wayland] : displays) {
    SCOPED_TRACE(x.left(40).toStdString() + " | " + wayland.toStdString());
    const QString key = InstanceDisplayKey(x, wayland);
    EXPECT_EQ(key.isEmpty(), x.isEmpty() && wayland.isEmpty());
    EXPECT_LE(key.size(), 48);
    for (QChar c : key)
      EXPECT_TRUE((c.unicode() < 128 && c.isLetterOrNumber()) || c == '_' || c == '.' || c == '-') << int{c.unicode()};
    const QString name = InstanceSocketName(key);
    EXPECT_EQ(QFileInfo(name).path(), folder) << name.toStdString();
    EXPECT_TRUE(names.insert(name).second) << "shared: " << name.toStdString();
  }
  EXPECT_EQ(InstanceDisplayKey(":0", ""), QStringLiteral("x_3a0"));
  EXPECT_EQ(InstanceDisplayKey(":0", "wayland-0"), QStringLiteral("x_3a0_wwayland-0"));
}

// Two programs on different displays keep their documents to themselves;
// a start on the display of the running program hands its document over.
class InstanceDisplayTest : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    for (const char* name : {"XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY"})
      saved.emplace_back(name, qEnvironmentVariableIsSet(name), qgetenv(name));
    qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());  // the test's own folder
    qunsetenv("WAYLAND_DISPLAY");
  }
  void TearDown() override {
    for (const auto& [name, set, value] : saved)
      if (set)
        qputenv(name, value);
      else
        qunsetenv(name);
  }
  static QString NameOn(const char* x, const char* wayland) {
    qputenv("DISPLAY", x);
    qputenv("WAYLAND_DISPLAY", wayland);
    return InstanceSocketName();
  }
  std::vector<std::tuple<const char*, bool, QByteArray>> saved;
};

TEST_F(InstanceDisplayTest, OnlyAStartOnTheSameDisplayHandsOver) {
  CInstanceChannel running;
  const QString here = NameOn(":1", "");
  EXPECT_TRUE(here.startsWith(dir.path())) << here.toStdString();
  ASSERT_TRUE(running.Listen(here));
  std::vector<QString> got;
  QObject::connect(&running, &CInstanceChannel::documentArrived, [&](const QString& p) { got.push_back(p); });
  for (const auto& [x, wayland] : std::vector<std::pair<const char*, const char*>>{
           {":2", ""}, {":1", "wayland-0"}, {"", "wayland-0"}, {"", ""}, {"_3a1", ""}}) {
    SCOPED_TRACE(std::string(x) + " | " + wayland);
    EXPECT_FALSE(HandToRunningInstance(NameOn(x, wayland), QStringLiteral("/tmp/other.spj"), 200));
  }
  EXPECT_TRUE(HandToRunningInstance(NameOn(":1", ""), QStringLiteral("/tmp/here.spj")));
  Until([&] { return !got.empty(); });
  EXPECT_EQ(got, std::vector<QString>{QStringLiteral("/tmp/here.spj")});
  // A second program on another display listens beside the first.
  CInstanceChannel other;
  EXPECT_TRUE(other.Listen(NameOn(":2", "")));
  CInstanceChannel wayland;
  EXPECT_TRUE(wayland.Listen(NameOn("", "wayland-0")));
}

}  // namespace
}  // namespace scope::ui::testing
