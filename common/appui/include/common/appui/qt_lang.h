// The language table's translation interfaces over Qt menus and dialogs,
// shared by both programs.
//
// Menu items are addressed by position; an action's data() holds its command
// identifier (separators have none, items that open a popup report
// 0xFFFFFFFF). Dialog controls carry their control identifier in the
// dynamic property "controlId"; they are visited in creation order.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <common/lang/langui.h>

class QAction;
class QMenu;

namespace appui {

inline constexpr const char* kControlIdProperty = "controlId";
inline constexpr const char* kCommandIdProperty = "commandId";

QString ToQ(const std::string& s);
std::string FromQ(const QString& s);

// A menu bar or a popup menu.
class QtMenuAdapter final : public ITranslatableMenu {
 public:
  explicit QtMenuAdapter(QWidget* menu_or_bar);
  int GetItemCount() const override;
  std::uint32_t GetItemId(int position) const override;
  ITranslatableMenu* GetSubMenu(int position) override;
  bool SetItemText(int position, const std::string& text) override;

 private:
  QAction* At(int position) const;
  QPointer<QWidget> widget_;
  std::map<QMenu*, std::unique_ptr<QtMenuAdapter>> subs_;
};

// A dialog's controls that carry a control identifier.
class QtDialogAdapter final : public ITranslatableDialog {
 public:
  explicit QtDialogAdapter(QWidget* dialog);
  int GetChildCount() const override { return static_cast<int>(children_.size()); }
  int GetChildId(int index) const override;
  ITextWindow* GetChild(int index) override;

 private:
  class Child final : public ITextWindow {
   public:
    explicit Child(QWidget* w) : w_(w) {}
    void SetText(const std::string& text) override;
    QPointer<QWidget> w_;
  };
  std::vector<std::unique_ptr<Child>> children_;
  std::vector<int> ids_;
};

// Tags a widget with its control identifier.
void SetControlId(QWidget* w, int id);
int ControlId(const QWidget* w);  // 0 when untagged

}  // namespace appui
