/*
 * Builds the FFT setup page: lists for source, window, vertical units, scale and span, a centre
 * edit and an Autosetup button, filled from the model and translated when a table is given.
 * Choices post to the data thread; the units message carries the page's window id, and a message
 * back with the SetFFTUnits id refills the scale list through OnMessage. A timer runs FollowModel
 * every kFollowMs so the page tracks the model, leaving an open list or a typed, unapplied centre
 * alone. CentreOf turns typed hertz into a whole-hertz centre for both ApplyCenter and
 * CentreFromText.
 */
#include "scope/ui/panel_fft.h"

#include <cmath>
#include <memory>
#include <vector>

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <common/format/format.h>
#include <common/format/numtext.h>
#include <common/lang/langtable.h>
#include <scope/messages/frame_link.h>

#include "common/appui/qt_lang.h"
#include "scope/ui/model_access.h"
#include "scope/ui/my_edit.h"
#include "scope/ui/toolbars.h"

namespace scope::ui {

namespace {

// The centre a value in hertz names: below 1 Hz (and NaN) it is 0.
std::int64_t CentreOf(double value, bool* below_one) {
  // !(value >= 1.0) is also true for NaN, since every comparison with NaN is false; 0.5 gives 0
  // with below_one set.
  const bool low = !(value >= 1.0);  // NaN too
  if (below_one != nullptr) *below_one = low;
  if (low) return 0;
  return numtext::TruncateNearWholeToInt64(value);  // "1.001 kHz" is 1001 Hz
}

}  // namespace

// A text that EntryTextValue cannot read returns false and leaves both outputs untouched;
// below_one may be null, hertz may not.
bool CentreFromText(const std::string& text, std::int64_t* hertz, bool* below_one) {
  const std::optional<double> value = EntryTextValue(text);
  if (!value) return false;
  *hertz = CentreOf(*value, below_one);
  return true;
}

CWndFFTSetup::CWndFFTSetup(IScopeModel* model, const CLanguageTable* table, QWidget* parent)
    : QWidget(parent), model_(model), window_id_(this, [this](const plat::Message& msg) { OnMessage(msg); }) {
  setObjectName(QStringLiteral("CWndFFTSetup"));
  auto* grid = new QGridLayout(this);
  int r = 0;
  // label places its text in row r without advancing it; list puts its combo in that same row and
  // then advances, so each label shares a row with its control.
  auto label = [this, grid, &r](int id, const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text), this);
    appui::SetControlId(l, id);
    grid->addWidget(l, r, 0);
  };
  auto list = [this, grid, &r, label](int label_id, const char* text, int id) {
    label(label_id, text);
    auto* c = new QComboBox(this);
    c->setEditable(false);
    appui::SetControlId(c, id);
    grid->addWidget(c, r++, 1);
    return c;
  };
  source_ = list(1041, "Source", 1042);
  window_ = list(1039, "Window", 1040);
  units_ = list(1035, "Vertical Units", 1036);
  scale_ = list(1031, "Scale", 1032);
  span_ = list(1033, "Span", 1034);
  label(1037, "Center");
  centre_ = new CMyEdit(this);
  appui::SetControlId(centre_, 1038);
  grid->addWidget(centre_, r++, 1);
  autosetup_ = new QPushButton(QStringLiteral("Autosetup"), this);
  autosetup_->setAutoDefault(false);
  appui::SetControlId(autosetup_, 1075);
  grid->addWidget(autosetup_, r++, 1);
  grid->setRowStretch(r, 1);
  grid->setColumnStretch(1, 1);

  if (table != nullptr) {
    appui::QtDialogAdapter adapter(this);
    table->TranslateDialog(adapter);
  }
  centre_->decimal = 1;
  centre_->unit = MyEditRules::kHertz;
  centre_->SetFormat(MyEditRules::kDigits, "");
  centre_->SetText(FormatFrequency(model != nullptr ? static_cast<double>(model->FFTCentre()) : 0.0));

  // Window names come from table texts 10008 to 10011, falling back to these when there is no
  // table or a text is empty; their order is the index posted with SetFFTWindow.
  static const char* const kWindows[4] = {"Rectangle", "Hanning", "Hamming", "Blackman"};
  std::vector<std::string> windows;
  for (int i = 0; i < 4; ++i) {
    std::string t = table != nullptr ? table->GetText(10008 + i) : std::string();
    windows.push_back(t.empty() ? kWindows[i] : t);
  }
  appui::FillCombo(window_, windows);
  appui::FillCombo(units_, {"V RMS", "Decibels"});
  if (model != nullptr) {
    std::vector<std::string> names = AnalogChannelNames(*model);
    appui::FillCombo(source_, names);
    // Indexes the lists do not hold select nothing.
    appui::SelectComboIndex(source_, model->MathSource(2));
    appui::SelectComboIndex(window_, model->FFTWindow());
    appui::SelectComboIndex(units_, model->FFTUnits());
    appui::FillCombo(scale_, model->MathScaleTexts());
    appui::SelectComboIndex(scale_, model->MathScaleIndex());
    appui::FillCombo(span_, model->FFTSpanTexts());
    appui::SelectComboIndex(span_, model->FFTSpanIndex());
  }

  // Each handler posts the chosen index; -1, meaning no selection, posts nothing.
  auto post = [](ScopeMessageId id) {
    return [id](int index) {
      if (index >= 0) PostToDataThread(id, static_cast<std::uint64_t>(index), 0);
    };
  };
  connect(source_, &QComboBox::activated, this, post(ScopeMessageId::SetFFTSource));
  connect(window_, &QComboBox::activated, this, post(ScopeMessageId::SetFFTWindow));
  connect(scale_, &QComboBox::activated, this, post(ScopeMessageId::SetMathScale));
  connect(span_, &QComboBox::activated, this, post(ScopeMessageId::SetFFTSpan));
  connect(units_, &QComboBox::activated, this, [this](int index) {
    // The page's window id travels as the second argument, so a reply addressed to it reaches
    // OnMessage, which refills the scale list.
    if (index >= 0)
      PostToDataThread(ScopeMessageId::SetFFTUnits, static_cast<std::uint64_t>(index),
                       static_cast<std::int64_t>(window_id_.Id()));
  });
  connect(centre_, &CMyEdit::focusLost, this, &CWndFFTSetup::ApplyCenter);
  connect(centre_, &QLineEdit::returnPressed, this, &CWndFFTSetup::ApplyCenter);
  // The panel follows the model while it is open: a setup re-read or an
  // Autosetup changes span, centre and scale behind it.
  auto* follow = new QTimer(this);
  connect(follow, &QTimer::timeout, this, &CWndFFTSetup::FollowModel);
  follow->start(kFollowMs);
  connect(autosetup_, &QPushButton::clicked, this, [this] {
    PostToDataThread(ScopeMessageId::FFTAutoSetup, 0, 0);
    // The request is posted before the pop-up closes; outside a pop-up, only the post happens.
    if (CDialogPopup* popup = PopupOf(this)) popup->close();
  });
}

void CWndFFTSetup::ApplyCenter() {
  // What the user typed, as typed; a visit posts nothing.
  ApplyTypedEntry<std::int64_t>(
      *centre_, model_ != nullptr ? model_->FFTCentre() : -1,
      [this](double value) -> std::optional<std::int64_t> {
        bool below_one = false;
        const std::int64_t hertz = CentreOf(value, &below_one);
        // A centre below 1 Hz is shown as "0.0 Hz" and sent as 0: typing 0.4 posts 0.
        if (below_one) centre_->SetText("0.0 Hz");
        return hertz;
      },
      [](std::int64_t hertz) {
        PostToDataThread(ScopeMessageId::SetFFTCenter, 0, std::make_unique<plat::ValuePayload<std::int64_t>>(hertz));
      });
}

namespace {

// The items' texts, which FollowModel uses both to compare and, for window and units, as the
// unchanged texts, so only their selection follows the model.
std::vector<std::string> ComboTexts(const QComboBox* c) {
  std::vector<std::string> out;
  for (int i = 0; i < c->count(); ++i) out.push_back(appui::FromQ(c->itemText(i)));
  return out;
}

// Shows the texts and the index unless the user has the list open.
void FollowList(QComboBox* c, const std::vector<std::string>& texts, int index) {
  if (c->view() != nullptr && c->view()->isVisible()) return;
  // The list is refilled only when its texts differ, so a tick does not rebuild it each time.
  if (ComboTexts(c) != texts) appui::FillCombo(c, texts);
  appui::SelectComboIndex(c, index >= 0 && index < c->count() ? index : -1);
}

}  // namespace

void CWndFFTSetup::FollowModel() {
  if (model_ == nullptr) return;
  FollowList(source_, AnalogChannelNames(*model_), model_->MathSource(2));
  FollowList(window_, ComboTexts(window_), model_->FFTWindow());
  FollowList(units_, ComboTexts(units_), model_->FFTUnits());
  FollowList(scale_, model_->MathScaleTexts(), model_->MathScaleIndex());
  FollowList(span_, model_->FFTSpanTexts(), model_->FFTSpanIndex());
  // The centre the user is typing stays until it is applied.
  if (!centre_->Edited()) {
    const std::string shown = FormatFrequency(static_cast<double>(model_->FFTCentre()));
    // Writes only on a difference, so an unchanged centre is not rewritten every tick.
    if (appui::FromQ(centre_->text()) != shown) centre_->SetText(shown);
  }
}

void CWndFFTSetup::RefillScales() {
  if (model_ == nullptr) return;
  appui::FillCombo(scale_, model_->MathScaleTexts());
  appui::SelectComboIndex(scale_, model_->MathScaleIndex());
}

void CWndFFTSetup::OnMessage(const plat::Message& msg) {
  if (msg.id == ToUint(ScopeMessageId::SetFFTUnits)) RefillScales();
}

void CWndFFTSetup::keyPressEvent(QKeyEvent* e) {
  // Enter is the panel's own: it never reaches a dialog's default button.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace scope::ui
