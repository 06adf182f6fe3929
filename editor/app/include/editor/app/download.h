// The download dialog and the download itself, which runs off the
// user-interface thread.
#pragma once

#include <string>

#include <QDialog>

#include "editor/core/download_job.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class CLanguageTable;

namespace appui {
class CAddressEdit;
}

namespace quennet::app {

// Control ids of the dialog (the language table translates them by id).
namespace dlg {
inline constexpr int kDownloadButton = 1, kPositionLabel = 1000, kPosition = 1001, kUsb = 1002, kLan = 1003;
inline constexpr int kCom = 1004, kAddress = 1005, kAddressLabel = 1006, kChannelLabel = 1008, kChannel = 1009;
inline constexpr int kDialogText = 311, kDownloadText = 10000;
// The Cancel button's text (the download progress box's Cancel too).
inline constexpr int kCancelText = 10144;
}  // namespace dlg

// The download target chosen in the dialog.
struct DownloadChoice {
  int position = 0;         // Arb1..Arb4 as 0..3
  short channel = 0;        // WaveGen 1..3 as 0..2
  int connection_type = 0;  // 0 USB, 1 LAN, 2 COM
  std::string address;      // LAN address text
};

class CDlgDownload : public QDialog {
  Q_OBJECT
 public:
  CDlgDownload(const CLanguageTable* table, DownloadChoice* choice, QWidget* parent = nullptr);

  QComboBox* PositionList() const { return position_; }
  QComboBox* ChannelList() const { return channel_; }
  QRadioButton* Radio(int type) const;
  appui::CAddressEdit* AddressEdit() const { return address_; }
  QPushButton* DownloadButton() const { return download_; }

  void accept() override;

 private:
  void SetConnectionType(int type);
  void UpdateDownloadButton();

  DownloadChoice* choice_;
  QComboBox* position_;
  QComboBox* channel_;
  QRadioButton* usb_;
  QRadioButton* lan_;
  QRadioButton* com_;
  appui::CAddressEdit* address_;
  QPushButton* download_;
};

}  // namespace quennet::app
