/*
 * Builds the dialog that picks where a waveform download goes: an Arb position, a WaveGen channel,
 * a USB, LAN or COM connection and an IP address for LAN. The caller's DownloadChoice supplies the
 * starting values, and each combo box or radio change is written back into it at once, so it
 * changes even if the dialog is then cancelled; the address is copied only on accept. With a
 * language table, controls are relabelled by control id, then the caption and the Download button
 * by their own texts. The Download button's enabled state follows the connection type and the
 * address, and accept refuses while it is off.
 */
#include "editor/app/download.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/appui/address_field.h"
#include "common/appui/qt_lang.h"
#include "common/lang/langtable.h"
#include "common/transport/device.h"
#include "editor/core/product.h"

namespace quennet::app {

CDlgDownload::CDlgDownload(const CLanguageTable* table, DownloadChoice* choice, QWidget* parent)
    : QDialog(parent), choice_(choice) {
  setWindowTitle(QStringLiteral("Waveform data download"));
  auto* grid = new QGridLayout;
  // Each label gets a control id so that the language table's TranslateDialog can find and relabel
  // it; the label goes in column 0 of the given row.
  auto label = [&](int id, const char* text, int row) {
    auto* l = new QLabel(QString::fromLatin1(text), this);
    appui::SetControlId(l, id);
    grid->addWidget(l, row, 0);
    return l;
  };
  label(dlg::kPositionLabel, "Position:", 0);
  position_ = new QComboBox(this);
  appui::SetControlId(position_, dlg::kPosition);
  // The item order fixes the index stored in choice_->position: "Arb1" is 0 and "Arb4" is 3.
  for (const char* t : {"Arb1", "Arb2", "Arb3", "Arb4"}) position_->addItem(QString::fromLatin1(t));
  grid->addWidget(position_, 0, 1);
  label(dlg::kChannelLabel, "Channel:", 1);
  channel_ = new QComboBox(this);
  appui::SetControlId(channel_, dlg::kChannel);
  for (const char* t : {"WaveGen 1", "WaveGen 2", "WaveGen 3"}) channel_->addItem(QString::fromLatin1(t));
  grid->addWidget(channel_, 1, 1);

  auto* radios = new QHBoxLayout;
  usb_ = new QRadioButton(QStringLiteral("USB"), this);
  lan_ = new QRadioButton(QStringLiteral("LAN"), this);
  com_ = new QRadioButton(QStringLiteral("COM"), this);
  appui::SetControlId(usb_, dlg::kUsb);
  appui::SetControlId(lan_, dlg::kLan);
  appui::SetControlId(com_, dlg::kCom);
  auto* group = new QButtonGroup(this);
  // The group ids 0, 1 and 2 are the connection_type values, the same mapping Radio uses.
  group->addButton(usb_, 0);
  group->addButton(lan_, 1);
  group->addButton(com_, 2);
  radios->addWidget(usb_);
  radios->addWidget(lan_);
  radios->addWidget(com_);
  grid->addLayout(radios, 2, 0, 1, 2);
  label(dlg::kAddressLabel, "IP Address:", 3);
  address_ = new appui::CAddressEdit(this);
  appui::SetControlId(address_, dlg::kAddress);
  grid->addWidget(address_, 3, 1);

  download_ = new QPushButton(QStringLiteral("Download"), this);
  download_->setDefault(true);
  // The Cancel button's text is the download progress box's (10144).
  const std::string cancel_text = table != nullptr ? table->GetText(dlg::kCancelText) : std::string();
  // A table without this text, or no table, leaves the English "Cancel".
  auto* cancel = new QPushButton(cancel_text.empty() ? QStringLiteral("Cancel") : appui::ToQ(cancel_text), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(download_);
  buttons->addWidget(cancel);
  auto* top = new QVBoxLayout(this);
  top->addLayout(grid);
  top->addLayout(buttons);
  setMinimumWidth(380);
  connect(download_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // Translated by control id; the caption and the button by their texts.
  if (table != nullptr) {
    appui::QtDialogAdapter adapter(this);
    table->TranslateDialog(adapter);
    const std::string caption = table->GetText(dlg::kDialogText);
    if (!caption.empty()) setWindowTitle(appui::ToQ(caption));
    const std::string button = table->GetText(dlg::kDownloadText);
    if (!button.empty()) download_->setText(appui::ToQ(button));
  }

  // An out-of-range stored value gives index -1, so the box shows no selection; for example, a
  // position of 5 shows an empty combo box.
  position_->setCurrentIndex(choice_->position >= 0 && choice_->position < 4 ? choice_->position : -1);
  channel_->setCurrentIndex(choice_->channel >= 0 && choice_->channel < 3 ? choice_->channel : -1);
  address_->setText(appui::ToQ(choice_->address));
  // No radio is checked yet at this point, so UpdateDownloadButton decides LAN from
  // choice_->connection_type alone.
  SetConnectionType(choice_->connection_type);
  // A type outside 0..2 has no button in the group, so no radio is checked.
  if (QAbstractButton* b = group->button(choice_->connection_type)) b->setChecked(true);

  // These are connected only after the initial values are set, so filling the controls does not
  // write back into the choice.
  connect(position_, &QComboBox::currentIndexChanged, this, [this](int i) { choice_->position = i; });
  connect(channel_, &QComboBox::currentIndexChanged, this, [this](int i) { choice_->channel = static_cast<short>(i); });
  connect(group, &QButtonGroup::idClicked, this, [this](int id) {
    choice_->connection_type = id;
    SetConnectionType(id);
  });
  // Only the address text triggers a re-check here; a connection change re-checks through
  // SetConnectionType.
  connect(address_, &QLineEdit::textChanged, this, [this] { UpdateDownloadButton(); });
}

QRadioButton* CDlgDownload::Radio(int type) const {
  // Any other type gives nullptr.
  return type == 0 ? usb_ : type == 1 ? lan_ : type == 2 ? com_ : nullptr;
}

void CDlgDownload::SetConnectionType(int type) {
  // The address can be edited only for LAN (type 1).
  address_->setEnabled(type == 1);
  UpdateDownloadButton();
}

void CDlgDownload::UpdateDownloadButton() {
  // A LAN download needs the whole address; its text then names only four
  // numbers, so nothing else can reach the resource string.
  const bool lan = lan_->isChecked() || (choice_->connection_type == 1 && !usb_->isChecked() && !com_->isChecked());
  // For example, with LAN checked and an address the field reports as incomplete, Download stays
  // disabled; USB and COM never depend on the address.
  download_->setEnabled(!lan || address_->IsComplete());
}

void CDlgDownload::accept() {
  // This guards every route to accept, not only the button, while Download is disabled.
  if (!download_->isEnabled()) return;
  // Unlike the other fields, the address reaches the choice only here, on a successful accept.
  choice_->address = appui::FromQ(address_->text());
  QDialog::accept();
}

}  // namespace quennet::app
