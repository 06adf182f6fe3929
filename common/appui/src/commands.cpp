/*
 * Keeps one QAction per command identifier, together with its handler, enable rule and check rule.
 * A triggered action runs its command and then re-evaluates every command, so the effects of one
 * command show at once on the other commands' menu items and bound widgets.
 */
#include "common/appui/commands.h"

#include <QAction>
#include <QActionGroup>
#include <QWidget>

namespace appui {

CommandRegistry::CommandRegistry(QObject* parent) : QObject(parent) {}

QAction* CommandRegistry::Add(int id, Handler handler, EnableRule enabled, CheckRule checked) {
  Entry& e = entries_[id];
  // Adding an id a second time reuses its action, so the menus and toolbars that hold it keep
  // working; only the rules are replaced.
  if (e.action == nullptr) {
    e.action = new QAction(this);
    e.action->setData(id);
    connect(e.action, &QAction::triggered, this, [this, id] {
      Execute(id);
      Refresh();
    });
  }
  e.handler = std::move(handler);
  e.enabled = std::move(enabled);
  e.checked = std::move(checked);
  // An empty check rule makes the action plain, and any check rule makes it checkable.
  e.action->setCheckable(static_cast<bool>(e.checked));
  Refresh(id);
  return e.action;
}

QAction* CommandRegistry::Action(int id) const {
  auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : it->second.action;
}

void CommandRegistry::Bind(int id, QWidget* widget) {
  auto it = entries_.find(id);
  if (it == entries_.end() || widget == nullptr) return;
  it->second.widgets.emplace_back(widget);
  Refresh(id);
}

void CommandRegistry::MakeRadioGroup(std::span<const int> ids) {
  auto* group = new QActionGroup(this);
  group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
  for (int id : ids) {
    QAction* a = Action(id);
    // Only checkable actions join the group; with the exclusive policy, checking one action
    // unchecks the others.
    if (a != nullptr && a->isCheckable()) group->addAction(a);
  }
  Refresh();
}

bool CommandRegistry::IsEnabled(int id) const {
  auto it = entries_.find(id);
  if (it == entries_.end()) return false;
  // A command with no enable rule is always enabled.
  return !it->second.enabled || it->second.enabled();
}

std::optional<bool> CommandRegistry::IsChecked(int id) const {
  auto it = entries_.find(id);
  if (it == entries_.end() || !it->second.checked) return std::nullopt;
  return it->second.checked();
}

bool CommandRegistry::Execute(int id) {
  auto it = entries_.find(id);
  if (it == entries_.end() || !IsEnabled(id)) return false;
  if (it->second.handler) {
    // The copy keeps the running function alive while Add overwrites the entry's stored one.
    Handler h = it->second.handler;  // a handler may re-register commands
    h();
  }
  return true;
}

void CommandRegistry::Refresh() {
  for (auto& [id, e] : entries_) Refresh(id);
}

void CommandRegistry::Refresh(int id) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  Entry& e = it->second;
  const bool on = IsEnabled(id);
  e.action->setEnabled(on);
  if (e.checked) {
    const std::optional<bool> c = e.checked();
    // A check rule that gives no answer leaves the action unchecked.
    e.action->setChecked(c.value_or(false));
  }
  for (auto& w : e.widgets)
    if (w) w->setEnabled(on);
}

}  // namespace appui
