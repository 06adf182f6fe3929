// The small interface through which the language table relabels menus and
// dialogs. The programs implement it over their toolkit's menus and widgets.
#pragma once

#include <cstdint>
#include <string>

// A menu (the menu bar or a popup), addressed by position.
class ITranslatableMenu {
 public:
  virtual ~ITranslatableMenu() = default;
  virtual int GetItemCount() const = 0;
  // The item's command identifier: 0 for a separator (never relabelled); an
  // item that opens a popup reports any other value (the platform gives
  // 0xFFFFFFFF).
  virtual std::uint32_t GetItemId(int position) const = 0;
  // The popup that the item opens; nullptr when it opens none or the
  // position does not exist.
  virtual ITranslatableMenu* GetSubMenu(int position) = 0;
  // Replaces the item's text; the item keeps its identifier and its popup.
  // False when the position does not exist.
  virtual bool SetItemText(int position, const std::string& text) = 0;
};

// A window whose text can be set (a dialog's child control).
class ITextWindow {
 public:
  virtual ~ITextWindow() = default;
  virtual void SetText(const std::string& text) = 0;
};

// A dialog's child controls in Z order, with their control identifiers.
class ITranslatableDialog {
 public:
  virtual ~ITranslatableDialog() = default;
  virtual int GetChildCount() const = 0;
  virtual int GetChildId(int index) const = 0;
  // nullptr when the index does not exist.
  virtual ITextWindow* GetChild(int index) = 0;
};
