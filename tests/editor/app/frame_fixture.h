// A Quennet frame on the offscreen platform with its message boxes and file
// choosers answered by the test, and helpers that replay mouse events.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>

#include "common/appui/commands.h"
#include "editor/app/commands.h"
#include "editor/app/document.h"
#include "editor/app/main_frame.h"
#include "editor/app/toolbar_controls.h"
#include "editor/app/view.h"

namespace quennet::app::testing {

inline constexpr const char* kOrg = "Varoxa Quennet New KLX300R";
inline constexpr const char* kApp = "Quennet";

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings(kOrg, kApp).clear();
  }
  void TearDown() override {
    frame_.reset();
    QSettings(kOrg, kApp).clear();
  }

  FrameOptions Options() {
    FrameOptions o;
    if (!real_boxes_)
      o.message_hook = [this](const QString& text, bool) {
        messages_.push_back(text.toStdString());
        return true;
      };
    o.choose_file = [this](FileChoice c) {
      choices_.push_back(c);
      return next_path_;
    };
    o.run_download_dialog = [this](CDlgDownload& d) { return download_dialog_ ? download_dialog_(d) : false; };
    o.language_folder = language_folder_.isEmpty() ? dir_.filePath(QStringLiteral("no-languages")) : language_folder_;
    return o;
  }

  // A frame shown at its minimum size, set up as after the start.
  CMainFrame& Make() {
    frame_ = std::make_unique<CMainFrame>(Options());
    frame_->resize(1248, 700);
    frame_->show();
    frame_->InitAfterShow();
    QApplication::processEvents();
    Paint();
    return *frame_;
  }
  void Paint() {
    frame_->View()->viewport()->repaint();
    QApplication::processEvents();
  }

  CProduct& Product() { return frame_->Product(); }
  QWidget* Viewport() { return frame_->View()->viewport(); }
  RECT Grid() { return Product().Screen()->GetGridRect(); }

  void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(at), QPointF(Viewport()->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(Viewport(), &e);
  }
  void Press(QPoint at) { Send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
  void Drag(QPoint at) { Send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
  void Hover(QPoint at) { Send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }
  void Release(QPoint at) { Send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
  void Click(QPoint at) {
    Press(at);
    Release(at);
  }
  // The x of a sample index in the unzoomed view (the first x that maps to it).
  int XOfIndex(int index) {
    const RECT g = Grid();
    for (int x = g.left + 1; x < g.right; ++x)
      if (Product().SampleIndexAtX(x) >= index) return x;
    return g.right;
  }
  std::string Text(int id) { return frame_->LanguageTable().GetText(id); }

  QTemporaryDir dir_;
  QString language_folder_;
  QString next_path_;
  bool real_boxes_ = false;  // the frame's real message boxes instead of messages_
  std::function<bool(CDlgDownload&)> download_dialog_;
  std::vector<std::string> messages_;
  std::vector<FileChoice> choices_;
  std::unique_ptr<CMainFrame> frame_;
};

}  // namespace quennet::app::testing
