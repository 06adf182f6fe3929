// The small modal dialogs of the scope application: About, channel setup,
// connection type and memory depth. None of them changes an instrument
// setting in the model: the channel dialog posts each choice to the
// communication thread, the others hand their result to the caller.
#pragma once

#include <string>
#include <vector>

#include <QDialog>

#include <common/appui/about_box.h>
#include <common/appui/address_field.h>
#include "common/transport/device.h"

class CLanguageTable;
class QComboBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QLabel;

namespace scope::ui {

class IScopeModel;

// The About box with the scope's text (the shared box): the caption is
// language text 100 and its controls are translated when a language table
// is given.
class CAboutDlg : public appui::CAboutDlg {
 public:
  explicit CAboutDlg(const CLanguageTable* table, QWidget* parent = nullptr)
      : appui::CAboutDlg(table, QStringLiteral("Brisolt Software"), parent) {}
};

// Bandwidth limit (1003), volts/div adjust (1004, kept hidden) and invert
// (1005) of one analog channel. Every choice, even of the entry already
// selected, posts SetBandwidthLimit, SetVoltDivAdjustType or SetInvert with
// (channel, entry) to the communication thread.
class CDlgCHSetup : public QDialog {
  Q_OBJECT
 public:
  CDlgCHSetup(int channel, IScopeModel* model, const CLanguageTable* table, QWidget* parent = nullptr);
  QComboBox* BandwidthList() const { return bandwidth_; }
  QComboBox* AdjustList() const { return adjust_; }
  QComboBox* InvertList() const { return invert_; }

 protected:
  // Enter ends the dialog as its (hidden) OK would; Escape as Cancel.
  void keyPressEvent(QKeyEvent* e) override;

 private:
  int channel_;
  QComboBox* bandwidth_;
  QComboBox* adjust_;
  QComboBox* invert_;
};

// True for a dotted IPv4 address of four decimal parts 0-255 (the
// transport's check, the only one).
using brisolt::link::IsDottedIPv4;

// USB (1028), LAN (1029) with the device address (1019), COM (1030). A radio
// click sets *type at once; OK copies the address into *address. The address
// field takes only a dotted IPv4 address; with LAN chosen OK stays disabled
// until the address is complete.
class CDlgCommunicationType : public QDialog {
  Q_OBJECT
 public:
  CDlgCommunicationType(int* type, std::string* address, const CLanguageTable* table, QWidget* parent = nullptr);
  QRadioButton* Radio(int type) const;
  QLineEdit* AddressEdit() const { return address_edit_; }
  QPushButton* OkButton() const { return ok_; }
  void accept() override;

 private:
  void SetType(int type);
  void UpdateOk();
  int* type_;
  std::string* address_;
  QRadioButton* radios_[3];
  QLineEdit* address_edit_;
  QPushButton* ok_;
};

// The memory-depth entries offered with n channels in the last transfer (n 0
// or above 2 counts as 4), and the position of `current_depth` (samples)
// among them, -1 when it is none.
std::vector<std::string> MemoryDepthEntries(int transfer_channels, int current_depth, int* selected);
// "80K" -> 80000, "1.6M" -> 1600000, "500" -> 500; false for a text that is
// no such number or lies outside 1 .. 2^31 - 1.
bool ParseMemoryDepthText(const std::string& text, int* samples);

// The list of depths (1085). Choosing an entry copies its text into *result;
// OK without a choice leaves it empty. Not translated.
class CDLGMemoryDepth : public QDialog {
  Q_OBJECT
 public:
  CDLGMemoryDepth(int current_depth, int transfer_channels, std::string* result, QWidget* parent = nullptr);
  QComboBox* DepthList() const { return list_; }

 private:
  QComboBox* list_;
  std::string* result_;
};

}  // namespace scope::ui
