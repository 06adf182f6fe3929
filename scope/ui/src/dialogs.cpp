/*
 * Three small modal dialogs and the memory-depth helpers. Channel setup fills its lists from the
 * model and posts each pick to the communication thread at once, without waiting for the dialog to
 * close. The connection-type dialog writes the type through its pointer at each click and writes
 * the address on accept. The memory-depth dialog lists the depths MemoryDepthEntries builds and
 * leaves the picked text in the caller's string, which ParseMemoryDepthText turns back into a
 * sample count.
 */
#include "scope/ui/dialogs.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <common/format/numtext.h>
#include <common/lang/langtable.h>
#include <scope/messages/frame_link.h>

#include <common/appui/address_field.h>

#include "common/appui/qt_lang.h"
#include "scope/ui/model_access.h"

namespace scope::ui {
namespace {

// Without a table the built-in English texts stay as they are.
void Translate(const CLanguageTable* table, QWidget* dialog) {
  if (table == nullptr) return;
  appui::QtDialogAdapter adapter(dialog);
  table->TranslateDialog(adapter);
}

// With no table this gives an empty text, so the invert list's two items show blank.
QString Text(const CLanguageTable* table, int id) { return table ? appui::ToQ(table->GetText(id)) : QString(); }

// Each label carries a control id so that the language table's dialog translation can reach it.
QLabel* MakeLabel(QWidget* parent, int id, const char* text) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  appui::SetControlId(l, id);
  return l;
}

}  // namespace

// ---------------------------------------------------------------- channel setup

CDlgCHSetup::CDlgCHSetup(int channel, IScopeModel* model, const CLanguageTable* table, QWidget* parent)
    : QDialog(parent), channel_(channel) {
  setWindowTitle(QStringLiteral("Channel Setup"));
  auto* grid = new QGridLayout(this);
  QLabel* bw_label = MakeLabel(this, 1000, "BandWidth Limit");
  bandwidth_ = new QComboBox(this);
  appui::SetControlId(bandwidth_, 1003);
  QLabel* inv_label = MakeLabel(this, 1002, "Invert");
  invert_ = new QComboBox(this);
  appui::SetControlId(invert_, 1005);
  QLabel* adj_label = MakeLabel(this, 1001, "Volt DIV");
  adjust_ = new QComboBox(this);
  appui::SetControlId(adjust_, 1004);
  // The fine/coarse list is filled and connected like the others, but it and its label are never
  // shown.
  adj_label->setVisible(false);
  adjust_->setVisible(false);
  grid->addWidget(bw_label, 0, 0);
  grid->addWidget(bandwidth_, 0, 1);
  grid->addWidget(inv_label, 1, 0);
  grid->addWidget(invert_, 1, 1);
  grid->addWidget(adj_label, 2, 0);
  grid->addWidget(adjust_, 2, 1);
  bandwidth_->setMinimumWidth(280);

  Translate(table, this);
  // The title is "CH" plus the one-based channel and text 10002, so channel 0 gives "CH1 ...";
  // without a table it is just "CH1 ".
  setWindowTitle(appui::ToQ(numtext::Printf("CH%d %s", channel + 1, table ? table->GetText(10002).c_str() : "")));

  // A channel is usable only with a model and an index inside the model's analog channel count.
  const bool valid = model != nullptr && channel >= 0 && channel < model->AnalogChannelCount();
  if (valid) {
    for (const auto& t : model->BandwidthTexts(channel)) bandwidth_->addItem(appui::ToQ(t));
    // An index from the model past the end of the list leaves the combo with no selection (-1).
    bandwidth_->setCurrentIndex(model->BandwidthIndex(channel) < bandwidth_->count() ? model->BandwidthIndex(channel)
                                                                                     : -1);
    for (const auto& t : model->FineCoarseTexts(channel)) adjust_->addItem(appui::ToQ(t));
    adjust_->setCurrentIndex(model->FineCoarseIndex(channel) < adjust_->count() ? model->FineCoarseIndex(channel) : -1);
  }
  invert_->addItem(Text(table, 10001));
  invert_->addItem(Text(table, 10000));
  // Item 1 means inverted, and an unusable channel shows item 0.
  invert_->setCurrentIndex(valid && model->ChannelInverted(channel) ? 1 : 0);
  if (!valid) {
    // A channel the model does not hold: nothing to set up.
    bandwidth_->setEnabled(false);
    adjust_->setEnabled(false);
    invert_->setEnabled(false);
  }

  // For each message id this makes a handler that posts the channel in wParam and the chosen index
  // in lParam. activated fires only on a user's pick, so filling the lists above posts nothing.
  auto post = [this](ScopeMessageId id) {
    return [this, id](int index) { PostToCommThread(id, static_cast<std::uint64_t>(channel_), index); };
  };
  connect(bandwidth_, &QComboBox::activated, this, post(ScopeMessageId::SetBandwidthLimit));
  connect(adjust_, &QComboBox::activated, this, post(ScopeMessageId::SetVoltDivAdjustType));
  connect(invert_, &QComboBox::activated, this, post(ScopeMessageId::SetInvert));
}

void CDlgCHSetup::keyPressEvent(QKeyEvent* e) {
  // No button holds the default, so the dialog itself takes the Enter.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
    e->accept();
    accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

// ---------------------------------------------------------------- connection type

CDlgCommunicationType::CDlgCommunicationType(int* type, std::string* address, const CLanguageTable* table,
                                             QWidget* parent)
    : QDialog(parent), type_(type), address_(address) {
  setWindowTitle(QStringLiteral("Communication Type"));
  auto* grid = new QGridLayout(this);
  radios_[0] = new QRadioButton(QStringLiteral("USB"), this);
  appui::SetControlId(radios_[0], 1028);
  radios_[1] = new QRadioButton(QStringLiteral("LAN"), this);
  appui::SetControlId(radios_[1], 1029);
  QLabel* ip_label = MakeLabel(this, 1020, "Device IP Address");
  ip_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  address_edit_ = new appui::CAddressEdit(this);
  appui::SetControlId(address_edit_, 1019);
  radios_[2] = new QRadioButton(QStringLiteral("COM"), this);
  appui::SetControlId(radios_[2], 1030);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  appui::SetControlId(ok_, 1);
  ok_->setDefault(true);
  grid->addWidget(radios_[0], 0, 0, 1, 2);
  grid->addWidget(radios_[1], 1, 0, 1, 2);
  grid->addWidget(ip_label, 2, 0);
  grid->addWidget(address_edit_, 2, 1);
  grid->addWidget(radios_[2], 3, 0, 1, 2);
  grid->addWidget(ok_, 4, 0, 1, 2, Qt::AlignCenter);

  if (table != nullptr) {
    setWindowTitle(Text(table, 336));
    Translate(table, this);
  }
  // A null address pointer leaves the edit empty, and accept then has nowhere to store a typed
  // address.
  if (address_ != nullptr) address_edit_->setText(appui::ToQ(*address_));
  const int start = type_ != nullptr ? *type_ : 0;
  // A null type pointer counts as USB (0), and so does any stored type other than 1 (LAN) or 2
  // (COM); a stored 5, for example, checks the USB radio.
  const int shown = start == 1 || start == 2 ? start : 0;
  radios_[shown]->setChecked(true);
  // The address can be edited only while LAN is chosen; SetType keeps this rule at each click.
  address_edit_->setEnabled(shown == 1);
  for (int t = 0; t < 3; ++t) connect(radios_[t], &QRadioButton::clicked, this, [this, t] { SetType(t); });
  connect(address_edit_, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
  connect(ok_, &QPushButton::clicked, this, &CDlgCommunicationType::accept);
  UpdateOk();
}

// Null for any type outside 0 to 2.
QRadioButton* CDlgCommunicationType::Radio(int type) const { return type >= 0 && type < 3 ? radios_[type] : nullptr; }

void CDlgCommunicationType::SetType(int type) {
  // The type is written through at the click itself, so *type_ holds the last click even if the
  // dialog is closed without OK.
  if (type_ != nullptr) *type_ = type;
  address_edit_->setEnabled(type == 1);
  UpdateOk();
}

void CDlgCommunicationType::UpdateOk() {
  // OK stays enabled unless LAN is checked with a text that IsDottedIPv4 rejects.
  ok_->setEnabled(!radios_[1]->isChecked() || IsDottedIPv4(appui::FromQ(address_edit_->text())));
}

void CDlgCommunicationType::accept() {
  const std::string text = appui::FromQ(address_edit_->text());
  // accept repeats the OK button's rule, so a LAN choice with a bad address never closes the
  // dialog, however accept is reached.
  if (radios_[1]->isChecked() && !IsDottedIPv4(text)) return;
  // The address is stored under any type as long as it is a valid dotted address; an invalid text
  // under USB or COM leaves *address_ unchanged.
  if (address_ != nullptr && IsDottedIPv4(text)) *address_ = text;
  QDialog::accept();
}

// ---------------------------------------------------------------- memory depth

std::vector<std::string> MemoryDepthEntries(int transfer_channels, int current_depth, int* selected) {
  int n = transfer_channels;
  // Channel counts 1 and 2 divide as given; any other count, including 0 or 3, divides by 4.
  if (n <= 0 || n > 2) n = 4;
  // Both values are in thousands of samples: m is the top entry and s the first one. One channel
  // gives 32..64000, two give 16..32000, four give 8..16000.
  const long long m = 64000 / n;
  long long s = 32 / n;
  std::vector<std::string> out;
  int pick = -1;
  while (true) {
    char buf[32];
    // Below 1000 the number is shown in K; from 1000 up it is scaled to M. With one channel the
    // list runs "32K", "320K", "3.2M", "32M", "64M".
    const double value = s < 1000 ? static_cast<double>(s) : static_cast<double>(s) * 0.001;
    // The end is one short of the buffer so that the unit letter always fits after the digits.
    auto r = std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::general, 6);
    *r.ptr++ = s < 1000 ? 'K' : 'M';
    out.emplace_back(buf, r.ptr);
    // current_depth is in samples, so 3200000 picks "3.2M" when there is one channel; a depth that
    // is not listed leaves pick at -1.
    if (s * 1000 == current_depth) pick = static_cast<int>(out.size()) - 1;
    if (s == m) break;
    // The last step is capped at m so that the list always ends on it: 32000 times 10 becomes
    // 64000 for one channel.
    s = std::min(m, s * 10);
  }
  if (selected != nullptr) *selected = pick;
  return out;
}

bool ParseMemoryDepthText(const std::string& text, int* samples) {
  // An empty text is rejected before any parsing.
  if (text.empty()) return false;
  std::string number = text;
  double factor = 1.0;
  // The search starts at position 1, so a unit letter in first place is not taken as a suffix.
  // Only one letter is removed, K before M, so "3.2M" reads as 3.2 times 1000000, which is
  // 3200000.
  const auto k = text.find('K', 1);
  const auto m = text.find('M', 1);
  if (k != std::string::npos) {
    factor = 1000.0;
    number.erase(k, 1);
  } else if (m != std::string::npos) {
    factor = 1000000.0;
    number.erase(m, 1);
  }
  double value = 0.0;
  if (!numtext::ParseDouble(number, &value)) return false;
  const double depth = value * factor;
  // The negated test also rejects NaN. Values below 0.5 would round to 0, and values above the
  // int32 maximum would not fit.
  if (!(depth >= 0.5) || depth > 2147483647.0) return false;
  *samples = numtext::RoundToNearestInt32(depth);
  return true;
}

CDLGMemoryDepth::CDLGMemoryDepth(int current_depth, int transfer_channels, std::string* result, QWidget* parent)
    : QDialog(parent), result_(result) {
  setWindowTitle(QStringLiteral("Dialog"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Value"), this), 0, 0);
  list_ = new QComboBox(this);
  appui::SetControlId(list_, 1085);
  grid->addWidget(list_, 0, 1);
  auto* ok = new QPushButton(QString::fromUtf8("\xE7\xA1\xAE\xE5\xAE\x9A"), this);      // OK
  auto* cancel = new QPushButton(QString::fromUtf8("\xE5\x8F\x96\xE6\xB6\x88"), this);  // Cancel
  ok->setDefault(true);
  grid->addWidget(ok, 1, 0);
  grid->addWidget(cancel, 1, 1);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  int selected = -1;
  for (const auto& e : MemoryDepthEntries(transfer_channels, current_depth, &selected)) list_->addItem(appui::ToQ(e));
  // With selected at -1 the list opens with nothing chosen.
  list_->setCurrentIndex(selected);
  // Only a user's pick writes the result. A dialog accepted without one leaves the caller's string
  // as it was passed in, and OnMemoryDepth passes it empty.
  connect(list_, &QComboBox::activated, this, [this] {
    if (result_ != nullptr) *result_ = appui::FromQ(list_->currentText());
  });
}

}  // namespace scope::ui
