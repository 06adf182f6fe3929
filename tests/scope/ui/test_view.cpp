// The view's mouse gestures replayed as mouse events: the exact requests
// they post to the data thread.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <scope/messages/frame_link.h>

#include "fake_model.h"
#include "scope/ui/main_view.h"

namespace scope::ui::testing {
namespace {

// One message the view posted, reduced to what the tests compare: the identifier, the wParam, and
// either an int64 payload or the lParam.
struct ViewPost {
  std::uint32_t id;
  std::uint64_t w;
  std::int64_t l;  // the payload's position for the horizontal requests
  bool operator==(const ViewPost&) const = default;
};

// Lets a failing comparison print each post as {id, wParam, value} rather than as raw bytes.
std::ostream& operator<<(std::ostream& os, const ViewPost& p) {
  return os << "{" << p.id << ", " << p.w << ", " << p.l << "}";
}

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installs this fixture's recorder as the application's frame link, so every request the view
    // makes lands in `link`; TearDown uninstalls it before the member is destroyed.
    SetAppFrameLink(&link);
    view.SetModel(&model);
    // The 600 by 500 size fixes the grid geometry that the tests' pixel coordinates rely on.
    view.resize(600, 500);
  }
  void TearDown() override { SetAppFrameLink(nullptr); }

  void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
            Qt::KeyboardModifiers keys = Qt::NoModifier) {
    // The local and global positions agree through mapToGlobal; sendEvent delivers the event
    // synchronously, so any post is already recorded when Send returns.
    QMouseEvent e(type, QPointF(at), view.mapToGlobal(QPointF(at)), button, held, keys);
    QApplication::sendEvent(&view, &e);
  }
  void Press(QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    Send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, keys);
  }
  void Move(QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    // A drag move keeps LeftButton in the held set; Hover sends the same move with no button held,
    // which the view reads as a button released outside the window.
    Send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, keys);
  }
  void Hover(QPoint at) { Send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }
  void Release(QPoint at) { Send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
  // Repeats the sequence Qt delivers for a double-click: press, release, double-click, release.
  void DoubleClick(QPoint at) {
    Press(at);
    Release(at);
    Send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    Release(at);
  }

  // Take drains the recording, so each call returns only what was posted since the previous call.
  // An int64 payload replaces the lParam; the horizontal requests carry their position this way.
  std::vector<ViewPost> Posts() {
    std::vector<ViewPost> out;
    for (auto& e : link.Take()) {
      // Every gesture request must go to the data thread, never to another target.
      EXPECT_EQ(e.target, RecordingFrameLink::Target::Data);
      const std::int64_t* ps = e.msg.PayloadAs<std::int64_t>();
      out.push_back({e.msg.id, e.msg.wParam, ps ? *ps : e.msg.lParam});
    }
    return out;
  }

  RecordingFrameLink link;
  FakeModel model;
  CBrisoltView view;
};

// In this geometry a channel position moves 1 unit per 2 pixels, and 250 is position 0: y 200
// gives 25, and y 180 gives 35. Moves post 1129 only when the position changes, and the release
// posts a single 1130.
TEST_F(ViewTest, ChannelMarkerDragPostsMovesThenOneSet) {
  model.chPos[1] = 25;  // CH2's marker at y = 200
  Press({40, 200});
  Move({42, 200});     // position unchanged: nothing
  Move({40, 180});     // 35
  // The clamp holds both ways: 300 pixels above the grid still gives 100, and 450 pixels below
  // gives -100.
  Move({40, -400});    // above the grid: clamped to 100
  Release({40, 700});  // below: -100
  EXPECT_EQ(Posts(), (std::vector<ViewPost>{{1129, 1, 35}, {1129, 1, 100}, {1130, 1, -100}}));
}

// The box overlaps CH1's marker at y 250, and the channel takes the press: the model records no
// trigger drag.
TEST_F(ViewTest, AChannelWinsOverAnOverlappingTriggerMarker) {
  model.triggerBox = RECT{30, 240, 60, 260};
  Press({40, 250});
  Move({40, 230});
  Release({40, 230});
  EXPECT_EQ(Posts(), (std::vector<ViewPost>{{1129, 0, 10}, {1130, 0, 10}}));
  EXPECT_TRUE(model.triggerDrags.empty());
}

TEST_F(ViewTest, ChannelsThatAreOffAreNotHit) {
  model.ch[0].on = false;
  Press({40, 250});
  Move({40, 230});
  Release({40, 230});
  EXPECT_TRUE(Posts().empty());
}

TEST_F(ViewTest, ShiftHeldStartsNoDrag) {
  Press({40, 200}, Qt::ShiftModifier);
  Move({40, 180}, Qt::ShiftModifier);
  Release({40, 180});
  EXPECT_TRUE(Posts().empty());
}

TEST_F(ViewTest, DoubleClickResetsAMarkerAndSuppressesTheRelease) {
  // The first press and release of a pair are an ordinary click's set; at
  // position 0 the double-click adds nothing and its release is suppressed.
  DoubleClick({40, 250});
  EXPECT_EQ(Posts(), (std::vector<ViewPost>{{1130, 0, 0}}));
  model.chPos[1] = 25;
  DoubleClick({40, 200});
  EXPECT_EQ(Posts(), (std::vector<ViewPost>{{1130, 1, 25}, {1130, 1, 0}}));
  model.horPos = 5000;
  DoubleClick({300, 40});
  EXPECT_EQ(Posts(), (std::vector<ViewPost>{{1270, 0, 0}, {1270, 0, 0}}));
  DoubleClick({560, 235});
  EXPECT_EQ(model.triggerResets, 1);
}

// The math marker uses the same 2 pixel scale: y 280 gives -15 and y 260 gives -5. A press at y 44
// grabs the horizontal marker; its moves post 1271 with a payload position, and the release posts
// 1270.
TEST_F(ViewTest, MathAndHorizontalMarkers) {
  Press({40, 300});  // math off: no marker there
  Release({40, 300});
  EXPECT_TRUE(Posts().empty());
  model.math = true;
  Press({40, 300});
  Move({40, 280});
  Release({40, 260});
  EXPECT_EQ(Posts(), (std::vector<ViewPost>{{1313, 0, -15}, {1314, 0, -5}}));
  Press({302, 44});
  Move({310, 44});
  Move({300, 44});  // the current position: nothing
  Release({320, 44});
  EXPECT_EQ(Posts(), (std::vector<ViewPost>{{1271, 0, 10000}, {1270, 0, 20000}}));
}

// The trigger level is not posted by the view. The model's trigger mode receives each point,
// flagged false for a move and true for the release.
TEST_F(ViewTest, TriggerLevelDragGoesThroughTheMode) {
  Press({560, 235});
  Move({560, 200});
  Release({560, 190});
  ASSERT_EQ(model.triggerDrags.size(), 2u);
  EXPECT_FALSE(model.triggerDrags[0].second);
  EXPECT_EQ(model.triggerDrags[0].first.y, 200);
  EXPECT_TRUE(model.triggerDrags[1].second);
  EXPECT_EQ(model.triggerDrags[1].first.y, 190);
}

// Three placements are expected: one with index 0 on the press, then index 1 at x 100 and at x
// 140. Each is followed by a 1303 post.
TEST_F(ViewTest, CursorsArePlacedInsideTheGrid) {
  model.cursors = true;
  Press({100, 120});
  Move({140, 160});
  Release({140, 160});
  ASSERT_EQ(model.cursorsPlaced.size(), 3u);
  EXPECT_EQ(model.cursorsPlaced[0].first, 0);
  EXPECT_EQ(model.cursorsPlaced[1].first, 1);
  EXPECT_EQ(model.cursorsPlaced[1].second.x, 100);
  EXPECT_EQ(model.cursorsPlaced[2].first, 1);
  EXPECT_EQ(model.cursorsPlaced[2].second.x, 140);
  EXPECT_EQ(Posts(), (std::vector<ViewPost>{{1303, 0, 0}, {1303, 0, 0}}));
}

// A press and release without movement posts nothing. A move that changes only y leaves the pan
// position unchanged, so it posts nothing either.
TEST_F(ViewTest, PanningInsideTheGrid) {
  Press({200, 200});
  Release({200, 200});
  EXPECT_TRUE(Posts().empty());  // no movement, nothing posted
  Press({200, 200});
  Move({200, 210});  // same x: position unchanged
  Move({230, 210});
  Release({230, 210});
  EXPECT_EQ(Posts(), (std::vector<ViewPost>{{1271, 0, 300}, {1270, 0, 0}}));
}

// With the data thread reported as not running, no gesture reaches the link at all.
TEST_F(ViewTest, NothingIsPostedWithoutTheDataThread) {
  link.dataRunning = false;
  Press({40, 200});
  Move({40, 150});
  Release({40, 150});
  model.horPos = 7;
  DoubleClick({300, 40});
  EXPECT_EQ(link.Count(), 0u);
}

TEST_F(ViewTest, HoverReleasesTheDrag) {
  Press({40, 200});
  Hover({40, 180});  // the button came up outside the window
  Move({40, 170});
  Release({40, 170});
  EXPECT_TRUE(Posts().empty());
}

// The right-click menu opens on the button's release (not its press) and on
// the keyboard's menu key; its items come back as the view's commands.
TEST_F(ViewTest, RightClickMenuOpensOnTheReleaseAndSendsItsCommand) {
  std::vector<int> commands;
  // Collects the command identifiers the view emits for the menu items chosen.
  QObject::connect(&view, &CBrisoltView::contextCommand, [&](int id) { commands.push_back(id); });
  std::vector<std::vector<std::string>> shown;
  int choose = -1;  // the item to trigger, -1 for none
  auto watch = [&] {
    // The zero-delay timer fires inside the menu's own event loop. It reads the open popup,
    // records its item texts, optionally triggers item `choose`, then closes the menu so the loop
    // returns.
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr) return;
      std::vector<std::string> texts;
      for (QAction* a : menu->actions()) texts.push_back(a->text().toStdString());
      shown.push_back(texts);
      if (choose >= 0) menu->actions().value(choose)->trigger();
      menu->close();
    });
  };
  const QPoint at(200, 200);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), view.mapToGlobal(QPointF(at)), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &press);
  QContextMenuEvent fromMouse(QContextMenuEvent::Mouse, at, view.mapToGlobal(at));
  watch();
  QApplication::sendEvent(&view, &fromMouse);
  // When no menu opened, this runs the pending timer now, so it cannot fire inside the next step's
  // menu and record that menu twice.
  QApplication::processEvents();
  EXPECT_TRUE(shown.empty());  // nothing on the press

  choose = 1;
  watch();
  Send(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], (std::vector<std::string>{"Save as Image", "Copy Image to Clipboard"}));
  EXPECT_EQ(commands, std::vector<int>{32823});

  choose = 0;
  watch();
  // A keyboard context-menu event opens the menu straight away, unlike the mouse one, which waits
  // for the release.
  QContextMenuEvent fromKey(QContextMenuEvent::Keyboard, at, view.mapToGlobal(at));
  QApplication::sendEvent(&view, &fromKey);
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(commands, (std::vector<int>{32823, 32821}));
  EXPECT_TRUE(Posts().empty());  // no gesture of the left button
}

}  // namespace
}  // namespace scope::ui::testing
