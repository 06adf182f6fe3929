/*
 * Builds the math setup page: two source lists and a scale list, filled from the model's analog
 * channel names and math scale texts and translated when a table is given. Each choice posts to
 * the data thread: a source as SetMathSource with its slot, 0 or 1, first and the chosen index
 * second; the scale as SetMathScale with its index.
 */
#include "scope/ui/panel_math.h"

#include <string>
#include <vector>

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include <common/lang/langtable.h>
#include <scope/messages/frame_link.h>

#include "common/appui/qt_lang.h"
#include "scope/ui/model_access.h"
#include "scope/ui/toolbars.h"

namespace scope::ui {

CDlgMathSetup::CDlgMathSetup(IScopeModel* model, const CLanguageTable* table, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CDlgMathSetup"));
  auto* grid = new QGridLayout(this);
  // Puts a label and its fixed list side by side in row r and returns the list.
  auto row = [this, grid](int r, int label_id, const char* text, int list_id) {
    auto* label = new QLabel(QString::fromUtf8(text), this);
    appui::SetControlId(label, label_id);
    auto* list = new QComboBox(this);
    list->setEditable(false);
    appui::SetControlId(list, list_id);
    grid->addWidget(label, r, 0);
    grid->addWidget(list, r, 1);
    return list;
  };
  source1_ = row(0, 1045, "Source 1", 1046);
  source2_ = row(1, 1047, "Source 2", 1048);
  scale_ = row(2, 1032, "Scale", 1044);
  // The stretching empty row below keeps the three rows at the top.
  grid->setRowStretch(3, 1);
  grid->setColumnStretch(1, 1);

  if (table != nullptr) {
    appui::QtDialogAdapter adapter(this);
    table->TranslateDialog(adapter);
  }
  if (model != nullptr) {
    std::vector<std::string> names = AnalogChannelNames(*model);
    appui::FillCombo(source1_, names);
    appui::FillCombo(source2_, names);
    // A source or scale index the lists do not hold selects nothing.
    appui::SelectComboIndex(source1_, model->MathSource(0));
    appui::SelectComboIndex(source2_, model->MathSource(1));
    appui::FillCombo(scale_, model->MathScaleTexts());
    appui::SelectComboIndex(scale_, model->MathScaleIndex());
  }

  connect(source1_, &QComboBox::activated, this,
          [](int index) { PostToDataThread(ScopeMessageId::SetMathSource, 0, index); });
  connect(source2_, &QComboBox::activated, this,
          [](int index) { PostToDataThread(ScopeMessageId::SetMathSource, 1, index); });
  connect(scale_, &QComboBox::activated, this, [](int index) {
    // A scale index of -1, meaning no selection, posts nothing.
    if (index >= 0) PostToDataThread(ScopeMessageId::SetMathScale, static_cast<std::uint64_t>(index), 0);
  });
}

}  // namespace scope::ui
