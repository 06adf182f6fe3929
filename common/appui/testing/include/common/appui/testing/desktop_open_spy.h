#pragma once
// Stands for the desktop's handler of opened files while it lives: what the
// program hands to the desktop (a help page) is kept instead of opened. The
// handler is removed with the spy, however the test ends, so a later test
// of the same process never reaches a spy that is gone.

#include <vector>

#include <QObject>
#include <QUrl>

namespace appui::testing {

class DesktopOpenSpy : public QObject {
  Q_OBJECT
 public:
  DesktopOpenSpy();
  ~DesktopOpenSpy() override;
  DesktopOpenSpy(const DesktopOpenSpy&) = delete;
  DesktopOpenSpy& operator=(const DesktopOpenSpy&) = delete;

  std::vector<QUrl> opened;
  Q_INVOKABLE void Open(const QUrl& url) { opened.push_back(url); }
};

}  // namespace appui::testing
