// The trigger setup: a modal sheet with one tab page per trigger mode.
//
// All fourteen pages are CPageTriggerMode objects on one grid of labels,
// lists and edits (two columns, four rows); each page shows, labels and
// fills only what its mode uses, the first time its tab is shown. Pages
// never write the model: they read it when they start and post every change
// to the communication thread. Activating a tab makes that mode the
// instrument's trigger mode (SetTrigMode), unless it already is.
//
// Control ids of the grid (labels / controls), TriggerControl below:
//   row 1: 1008 / 1009 list          1010 / 1011 list
//   row 2: 1012 / 1013 list          1014 / 1016 time edit + 1017 up-down, or 1019
//   row 3: 1018 / 1015 list          1021 / 1020 list, or 1026 hex edit
//   row 4: 1023 / 1022 hex edit      1025 / 1024 list
// What each page shows, labels and fills is one row per mode in
// trigger_sheet.cpp; what a control shows and posts comes from the trigger
// table (scope/model/trigger/trigger_params.h).
//
// Ctrl+Tab moves to the next page and Ctrl+Shift+Tab to the one before,
// wrapping round, at every press and wherever the focus is in the sheet;
// the focus then rests on the tab row.
//
// The serial-bus pages (UART, LIN, CAN, SPI, IIC) add the baud drop-down
// 1019 with its presets, hexadecimal entries ("0x" and two or eight digits)
// and, for LIN, CAN and IIC, a data index naming the byte (and its mask flag)
// being edited.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QDialog>
#include <QWidget>

#include <scope/messages/message_ids.h>

#include "scope/ui/model_access.h"

class CLanguageTable;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace scope::ui {

// The controls of a trigger page's grid by place: left label and control,
// right label and control, rows 1 to 4 from the top.
enum TriggerControl : int {
  kRow1Label = 1008,
  kRow1List = 1009,
  kRow1RightLabel = 1010,
  kRow1RightList = 1011,
  kRow2Label = 1012,
  kRow2List = 1013,
  kRow2RightLabel = 1014,
  kTimeEdit = 1016,  // row 2 right, with its up-down
  kTimeUpDown = 1017,
  kBaudCombo = 1019,  // row 2 right: the editable baud (IIC: data index) list
  kRow3Label = 1018,
  kRow3List = 1015,
  kRow3RightLabel = 1021,
  kRow3RightList = 1020,
  kRow3RightHex = 1026,
  kRow4Label = 1023,
  kRow4Hex = 1022,
  kRow4List = 1027,  // never shown
  kRow4RightLabel = 1025,
  kRow4RightList = 1024,
};

class CMyEdit;
class CTriggerPropSheet;

// The up-down control beside the time edit. Like the platform's control in
// its default range, the up arrow reports a negative delta and the down
// arrow a positive one; the arrow keys of its buddy edit do the same.
class CTriggerUpDown : public QWidget {
  Q_OBJECT
 public:
  explicit CTriggerUpDown(QWidget* parent = nullptr);
  void SetBuddy(QWidget* buddy);
  QWidget* Buddy() const { return buddy_; }
  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }

 signals:
  void deltaPos(int delta);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QToolButton* up_;
  QToolButton* down_;
  QWidget* buddy_ = nullptr;
};

// Parses a time text of the form number, blank, prefix letter ("5 us",
// "10 s", "8 ns"): the number before the first blank and the one character
// after it as SI prefix (any other character counts as 1). nudge is added to
// the number before scaling. Nothing for an empty text, a text without a
// blank, or one that starts with the blank. A number that does not parse
// counts as 0.
std::optional<std::int64_t> ParseTriggerTimeText(const std::string& text, double nudge = 0.0);
// The trigger-time steps of the up-down, on nanoseconds (8 ns .. 10 s);
// nothing at the ends of the range.
std::optional<std::int64_t> TriggerTimeStepDown(std::int64_t v);
std::optional<std::int64_t> TriggerTimeStepUp(std::int64_t v);

// The sheet's readers of typed numbers, as the C library's string-to-integer
// functions read them; 0 when the text holds no number there.
// ReadLeadingInt: blanks, a sign and decimal digits, saturated to int32.
long ReadLeadingInt(const std::string& text);
// ReadHex: spaces, an optional "0x" and hexadecimal digits, no sign;
// saturated to INT64_MAX.
std::int64_t ReadHex(const std::string& text);
// ReadDecimal64: blanks, a sign and decimal digits, saturated to int64.
std::int64_t ReadDecimal64(const std::string& text);

class CPageTriggerMode : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::int64_t kTimeMin = 8;                 // 8 ns
  static constexpr std::int64_t kTimeMax = 10'000'000'000LL;  // 10 s

  CPageTriggerMode(int mode, CTriggerPropSheet* sheet);

  int ModeIndex() const { return mode_; }
  // Language text 10032 + mode ("Edge" .. "IIC"); "Default" for other modes.
  QString Caption() const { return caption_; }
  bool Started() const { return started_; }
  int PatternSlot() const { return pattern_slot_; }
  // The data byte edited in LIN, CAN and IIC (0-3).
  int DataIndex() const { return data_index_; }

  // The sheet is going: handlers do nothing from now on.
  void Detach() { sheet_ = nullptr; }
  // The page's start: translation, the common start, the mode's start.
  // Runs once, when the page is first shown.
  void Start();
  // The sheet activated the page.
  void OnSetActive();

  // Time entry of 1016 (time modes and the Video line number).
  void ApplyTimeEdit();
  std::optional<std::int64_t> StepTimeDown();
  std::optional<std::int64_t> StepTimeUp();
  // Position change of the up-down 1017.
  void OnDeltaPos(int delta);
  // The entry of 1019, 1022 or 1026 (Enter or focus loss).
  void OnEntry(int id);

  // Controls by id (null for an id the grid does not have).
  QWidget* Control(int id) const;
  QComboBox* Combo(int id) const;
  QLabel* Label(int id) const;
  CMyEdit* TimeEdit() const { return time_edit_; }
  CTriggerUpDown* UpDown() const { return up_down_; }
  QLineEdit* HexEdit(int id) const;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  struct Binding {
    ScopeMessageId msg;
    TriggerField field;
  };
  IScopeModel* Model() const;
  QString Lang(int key, const char* builtin) const;
  void SetLabel(int id, int key, const char* builtin);
  void SetLabelText(int id, const QString& text);
  void Show(const std::vector<int>& ids);
  void Fill(int id, const std::vector<QString>& texts, std::int64_t selected);
  void FillChannels(int id, std::int64_t selected);
  void Bind(int id, ScopeMessageId msg, TriggerField field);
  void OnSelChange(int id);
  void StartMode();
  void SetHexShape(int id, bool wide, const char* start);
  void SetHexText(int id, std::int64_t value, bool wide);
  std::int64_t HexValue(int id) const;
  void ShowDataIndex();
  void OnBaudChosen();
  void OnUARTDataBits(int code);
  std::int64_t Value(TriggerField f, int index = 0) const;
  // The request of one of the mode's settings (from the trigger table): with
  // the value as a heap 64-bit value, or in wParam / lParam.
  void PostValueOf(TriggerField field, std::int64_t value) const;
  void PostOf(TriggerField field, std::uint64_t w, std::int64_t l) const;
  bool IsTimeMode() const;
  std::int64_t VideoTopLine() const;
  void Post(ScopeMessageId id, std::uint64_t w, std::int64_t l) const;
  void PostTime(std::int64_t ns) const;

  int mode_;
  CTriggerPropSheet* sheet_;
  QString caption_;
  bool started_ = false;
  int pattern_slot_ = 0;
  int data_index_ = 0;
  QString baud_shown_;  // the baud text the page last showed or sent
  std::map<int, QWidget*> controls_;
  std::map<int, Binding> bindings_;
  CMyEdit* time_edit_ = nullptr;
  CTriggerUpDown* up_down_ = nullptr;
};

class CTriggerPropSheet : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kPageCount = 14;

  // model null: no document; the pages start empty, post nothing, and the
  // sheet opens on its first page. table null: the built-in texts.
  CTriggerPropSheet(IScopeModel* model, const CLanguageTable* table, QWidget* parent = nullptr);
  ~CTriggerPropSheet() override;

  IScopeModel* Model() const { return model_; }
  const CLanguageTable* Table() const { return table_; }
  int PageCount() const { return static_cast<int>(pages_.size()); }
  CPageTriggerMode* Page(int index) const;
  CPageTriggerMode* ActivePage() const;
  int ActiveIndex() const;
  void SetActivePage(int index);
  QTabWidget* Tabs() const { return tabs_; }
  QPushButton* CloseButton() const { return close_; }

  // Called with the index whenever the Edge page posts a new source, so the
  // frame's edge-source toolbar combo follows.
  void SetEdgeSourceChosen(std::function<void(int)> f) { edge_source_chosen_ = std::move(f); }
  void EdgeSourceChosen(int index) const {
    if (edge_source_chosen_) edge_source_chosen_(index);
  }

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  // While the sheet shows it watches the application's key presses for
  // its own window (StepPageByKey).
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Activate(int index);
  // Ctrl+Tab and Ctrl+Shift+Tab: one page on or back, wrapping round, with
  // the focus on the tab row. False for any other key.
  bool StepPageByKey(const QKeyEvent* e);

  IScopeModel* model_;
  const CLanguageTable* table_;
  QTabWidget* tabs_;
  QPushButton* close_;
  std::vector<CPageTriggerMode*> pages_;  // owned by the tab widget
  bool shown_ = false;
  std::function<void(int)> edge_source_chosen_;
};

}  // namespace scope::ui
