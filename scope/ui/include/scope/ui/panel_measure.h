// The automatic-measurement panel: the source channel (1072), twenty check
// boxes, one per measurement item, and "Measure All" (1069) / "Clear All"
// (1070). Each action goes to the data thread: SetMeasureSource (channel, 0)
// and the boxes of that channel shown at once; SetMeasureItem (item, item
// when now checked, else -1); SetMeasureAll (1 or 0, the panel's window),
// whose answer from the data thread refreshes the boxes.
#pragma once

#include <QWidget>

#include "scope/ui/panel_bar.h"

class CLanguageTable;
class QCheckBox;
class QComboBox;
class QPushButton;

namespace scope::ui {

class IScopeModel;

class CWndMeasure : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kItems = 20;
  struct Box {
    int id;
    const char* text;
    int item;
  };
  // The check boxes in panel order: the vertical items first (Peak-Peak ..
  // Overshoot), then the horizontal ones (Period .. -Width).
  static const Box kBoxes[kItems];
  static constexpr int kVerticalBoxes = 12;

  CWndMeasure(IScopeModel* model, const CLanguageTable* table, QWidget* parent = nullptr);

  QComboBox* SourceList() const { return source_; }
  // The check box of a measurement item (0-19), or null.
  QCheckBox* ItemBox(int item) const;
  QPushButton* MeasureAllButton() const { return all_; }
  QPushButton* ClearAllButton() const { return clear_; }
  plat::WindowId WindowId() const { return window_id_.Id(); }

  // Checks exactly the boxes whose item is on for `channel` (none for a
  // channel the panel does not list).
  void RefreshChecks(int channel);

 private:
  void OnMessage(const plat::Message& msg);

  IScopeModel* model_;
  QComboBox* source_;
  QCheckBox* boxes_[kItems] = {};  // by item
  QPushButton* all_;
  QPushButton* clear_;
  PanelWindow window_id_;
};

}  // namespace scope::ui
