/*
 * A measurement panel: a source combo of analog channels, check boxes for the measure items split
 * into a Vertical and a Horizontal group, and Measure All / Clear All buttons. Each user action is
 * only posted to the data thread; the panel never sets a state itself. The boxes are re-read from
 * the model by RefreshChecks, at construction, right after a source change, and when a
 * SetMeasureAll message reaches this window through OnMessage. kBoxes ties each box's control id
 * and label to its item number, which indexes boxes_ and is what gets posted.
 */
#include "scope/ui/panel_measure.h"

#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <common/lang/langtable.h>
#include <scope/messages/frame_link.h>

#include "common/appui/qt_lang.h"
#include "scope/ui/model_access.h"
#include "scope/ui/toolbars.h"

namespace scope::ui {

// Each entry is a control id, the untranslated label and the measure item. The order is the layout
// order, while the item is the index into boxes_, so each item value must appear once for
// RefreshChecks to find a box for every item.
const CWndMeasure::Box CWndMeasure::kBoxes[kItems] = {
    {1050, "Peak-Peak", 2},  {1051, "Maximum", 0},    {1049, "Minimum", 1},   {1052, "Average", 8},
    {1054, "Amplitude", 7},  {1053, "Top", 3},        {1057, "Middle", 5},    {1055, "Base", 4},
    {1056, "Cycle Mean", 9}, {1058, "RMS", 6},        {1059, "Preshoot", 10}, {1060, "Overshoot", 11},
    {1062, "Period", 12},    {1066, "Frequency", 13}, {1061, "Rise", 14},     {1063, "Fall", 15},
    {1065, "+Duty", 16},     {1068, "-Duty", 17},     {1064, "+Width", 18},   {1067, "-Width", 19},
};

CWndMeasure::CWndMeasure(IScopeModel* model, const CLanguageTable* table, QWidget* parent)
    : QWidget(parent), model_(model), window_id_(this, [this](const plat::Message& msg) { OnMessage(msg); }) {
  setObjectName(QStringLiteral("CWndMeasure"));
  auto* top = new QVBoxLayout(this);
  auto* source_row = new QHBoxLayout;
  auto* source_label = new QLabel(QStringLiteral("Source"), this);
  appui::SetControlId(source_label, 1071);
  source_ = new QComboBox(this);
  source_->setEditable(false);
  appui::SetControlId(source_, 1072);
  source_row->addWidget(source_label);
  source_row->addWidget(source_, 1);
  top->addLayout(source_row);

  auto* groups = new QHBoxLayout;
  // The grid layout returned belongs to the new group box, so boxes added to it get that box as
  // parent.
  auto group = [this, groups](int id, const char* title) {
    auto* g = new QGroupBox(QString::fromUtf8(title), this);
    appui::SetControlId(g, id);
    groups->addWidget(g);
    return new QGridLayout(g);
  };
  QGridLayout* vertical = group(1073, "Vertical");
  QGridLayout* horizontal = group(1074, "Horizontal");
  top->addLayout(groups);
  // The first kVerticalBoxes entries fill Vertical and the rest fill Horizontal. k restarts at 0
  // in each group and places two boxes per row; for example, k = 5 lands at row 2, column 1.
  for (int i = 0; i < kItems; ++i) {
    const Box& b = kBoxes[i];
    QGridLayout* in = i < kVerticalBoxes ? vertical : horizontal;
    const int k = i < kVerticalBoxes ? i : i - kVerticalBoxes;
    auto* box = new QCheckBox(QString::fromUtf8(b.text), in->parentWidget());
    appui::SetControlId(box, b.id);
    in->addWidget(box, k / 2, k % 2);
    // This slot is keyed by item, not by i: the first entry, Peak-Peak, fills boxes_[2].
    boxes_[b.item] = box;
    const int item = b.item;
    // The box has toggled already when clicked reports its new state.
    connect(box, &QCheckBox::clicked, this, [item](bool checked) {
      // The second argument is the item to switch on, or -1 to switch it off, matching the -1 that
      // RefreshChecks reads as unchecked.
      PostToDataThread(ScopeMessageId::SetMeasureItem, static_cast<std::uint64_t>(item), checked ? item : -1);
    });
  }

  auto* buttons = new QHBoxLayout;
  all_ = new QPushButton(QStringLiteral("Measure All"), this);
  appui::SetControlId(all_, 1069);
  clear_ = new QPushButton(QStringLiteral("Clear All"), this);
  appui::SetControlId(clear_, 1070);
  for (QPushButton* b : {all_, clear_}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  top->addLayout(buttons);
  top->addStretch(1);

  // Translation runs after every control has its id, since the table finds controls by those ids.
  if (table != nullptr) {
    appui::QtDialogAdapter adapter(this);
    table->TranslateDialog(adapter);
  }
  // Without a model the combo stays empty and every box stays unchecked.
  if (model != nullptr) {
    std::vector<std::string> names = AnalogChannelNames(*model);
    appui::FillCombo(source_, names);
    appui::SelectComboIndex(source_, model->MeasureSource());
    RefreshChecks(model->MeasureSource());
  }

  // activated fires only on a user choice, so SelectComboIndex above posts nothing.
  connect(source_, &QComboBox::activated, this, [this](int index) {
    if (index < 0) return;
    PostToDataThread(ScopeMessageId::SetMeasureSource, static_cast<std::uint64_t>(index), 0);
    RefreshChecks(index);  // at once, before the data thread has it
  });
  // The first argument picks the action: 1 for all, 0 for clear. The returning SetMeasureAll
  // message, handled in OnMessage, brings the boxes up to date.
  connect(all_, &QPushButton::clicked, this,
          [this] { PostToDataThread(ScopeMessageId::SetMeasureAll, 1, static_cast<std::int64_t>(window_id_.Id())); });
  connect(clear_, &QPushButton::clicked, this,
          [this] { PostToDataThread(ScopeMessageId::SetMeasureAll, 0, static_cast<std::int64_t>(window_id_.Id())); });
}

// Out-of-range items give null rather than indexing past boxes_.
QCheckBox* CWndMeasure::ItemBox(int item) const { return item >= 0 && item < kItems ? boxes_[item] : nullptr; }

// The channel must be listed in the combo and a model must exist; otherwise every box is cleared.
// Any state other than -1 counts as checked.
void CWndMeasure::RefreshChecks(int channel) {
  const bool listed = model_ != nullptr && channel >= 0 && channel < source_->count();
  for (int item = 0; item < kItems; ++item)
    boxes_[item]->setChecked(listed && model_->MeasureItemState(channel, item) != -1);
}

void CWndMeasure::OnMessage(const plat::Message& msg) {
  // The model's current source is used here, not the combo's index, and every other message is
  // ignored.
  if (msg.id == ToUint(ScopeMessageId::SetMeasureAll) && model_ != nullptr) RefreshChecks(model_->MeasureSource());
}

}  // namespace scope::ui
