// SIGTERM and SIGINT as a close of the program's main window.
//
// A terminal's Ctrl+C, `kill` and a session's end ask the program to end;
// they then take the same path as the window's close box: the frame's close
// handler runs (settings saved, the link closed, the workers stopped) and
// the program ends when the window has closed. The signal handler itself
// only writes a byte to a pipe; the window's thread reads it and closes the
// window there.
//
//   appui::CloseOnTerminationSignals(&frame);   // after the frame exists
//
// A signal that comes while the window is already gone quits the event loop.
#pragma once

#include <vector>

#include <QObject>
#include <QPointer>
#include <QWidget>

class QSocketNotifier;

namespace appui {

class TerminationSignals : public QObject {
  Q_OBJECT
 public:
  // The one watcher of the process; made on first use (after the
  // QApplication exists, on its thread).
  static TerminationSignals& Instance();

  // From now on SIGTERM and SIGINT close `window`. False when the handlers
  // could not be installed (the signals then keep their default action).
  bool CloseOnSignal(QWidget* window);

  // How many signals have arrived so far.
  int Received() const { return received_; }
  // Whether `signal_number` closes the window (false for one the program
  // was started with ignored: it stays ignored).
  bool Handles(int signal_number) const;

 signals:
  // After each signal, once the window's close was asked for.
  void signalled(int signal_number);

 private:
  TerminationSignals();
  void OnReadable();

  QPointer<QWidget> window_;
  QSocketNotifier* notifier_ = nullptr;
  bool installed_ = false;
  std::vector<int> handled_;
  int received_ = 0;
};

// Shorthand for TerminationSignals::Instance().CloseOnSignal(window).
bool CloseOnTerminationSignals(QWidget* window);

}  // namespace appui
