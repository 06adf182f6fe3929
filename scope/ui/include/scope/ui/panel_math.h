// The math page: the two sources (1046, 1048) and the vertical scale (1044)
// of the math channel for the operators sum .. quotient. Filled from the
// model when it is built; every choice, even of the entry already selected,
// goes to the data thread: SetMathSource (0 or 1, entry), SetMathScale
// (entry, 0). A later change of the operator does not refill the scale list.
#pragma once

#include <QWidget>

class CLanguageTable;
class QComboBox;

namespace scope::ui {

class IScopeModel;

class CDlgMathSetup : public QWidget {
  Q_OBJECT
 public:
  CDlgMathSetup(IScopeModel* model, const CLanguageTable* table, QWidget* parent = nullptr);
  QComboBox* Source1List() const { return source1_; }
  QComboBox* Source2List() const { return source2_; }
  QComboBox* ScaleList() const { return scale_; }

 private:
  QComboBox* source1_;
  QComboBox* source2_;
  QComboBox* scale_;
};

}  // namespace scope::ui
