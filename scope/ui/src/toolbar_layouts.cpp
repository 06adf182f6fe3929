// The scope application's toolbar layouts and its rule for the shared
// toolbar base.
#include "scope/ui/toolbars.h"

#include "scope/ui/commands.h"

namespace scope::ui {
namespace {

using K = appui::SlotKind;
// A separator slot: only its kind is set, and its command, width, text and last value are all
// zero.
constexpr appui::ToolbarSlot Sep{K::Separator, 0, 0, nullptr, 0};

}  // namespace

// The pictures of the plain buttons, as short texts.
QString ButtonFace(int command) {
  // Ten commands have a face; any other command gets an empty text, and that is what the rule
  // hands back through button_text.
  switch (command) {
    case cmd::kRun:
      return QStringLiteral("Run");
    case cmd::kStop:
      return QStringLiteral("Stop");
    case cmd::kAutoScale:
      return QStringLiteral("Auto");
    case cmd::kSingle:
      return QStringLiteral("Single");
    case cmd::kRise:
      return QStringLiteral("\u2191");
    case cmd::kFall:
      return QStringLiteral("\u2193");
    case cmd::kEither:
      return QStringLiteral("\u2195");
    case cmd::kCursors:
      return QStringLiteral("Cursor");
    case cmd::kVector:
      return QStringLiteral("Vector");
    case cmd::kDot:
      return QStringLiteral("Dot");
    default:
      return QString();
  }
}

// Built once by the lambda on the first call; every later call returns the same vector.
const std::vector<appui::ToolbarSlot>& VerticalToolbarLayout() {
  static const std::vector<appui::ToolbarSlot> kLayout = [] {
    std::vector<appui::ToolbarSlot> v;
    static const char* kNames[4] = {"CH1", "CH2", "CH3", "CH4"};
    // Each of the four channels adds five slots: a menu button named CH1 to CH4 with ch + 1 as its
    // last value, three combos 70 wide and a separator. That makes twenty slots before the Math
    // group.
    for (int ch = 0; ch < 4; ++ch) {
      v.push_back({K::MenuButton, cmd::kChannelMenu[ch], 0, kNames[ch], ch + 1});
      v.push_back({K::Combo, cmd::kVoltDiv[ch], 70, nullptr, 0});
      v.push_back({K::Combo, cmd::kCoupling[ch], 70, nullptr, 0});
      v.push_back({K::Combo, cmd::kProbe[ch], 70, nullptr, 0});
      v.push_back(Sep);
    }
    v.push_back({K::PanelButton, cmd::kMath, 0, "Math", 0});
    v.push_back({K::Combo, cmd::kMathOperator, 50, nullptr, 0});
    // The Math group's three slots close the layout, which ends with 23 slots in all.
    v.push_back({K::Button, cmd::kVerticalSpare, 0, nullptr, 0});
    return v;
  }();
  return kLayout;
}

const std::vector<appui::ToolbarSlot>& TriggerToolbarLayout() {
  // Initialised once from the list and returned by reference; the slots keep the order written
  // here.
  static const std::vector<appui::ToolbarSlot> kLayout = {
      {K::Label, cmd::kRunStateLabel, 0, "Running", 0},
      {K::Button, cmd::kRun, 0, nullptr, 0},
      {K::Button, cmd::kStop, 0, nullptr, 0},
      {K::Button, cmd::kAutoScale, 0, nullptr, 0},
      Sep,
      {K::Label, cmd::kTimeLabel, 0, "Time:", 0},
      {K::Combo, cmd::kTimebase, 70, nullptr, 0},
      Sep,
      {K::MenuButton, cmd::kTrigger, 0, "Trigger", 5},
      {K::Combo, cmd::kTriggerSweep, 60, nullptr, 0},
      {K::Button, cmd::kSingle, 0, nullptr, 0},
      Sep,
      {K::Combo, cmd::kEdgeSource, 60, nullptr, 0},
      {K::Button, cmd::kRise, 0, nullptr, 0},
      {K::Button, cmd::kFall, 0, nullptr, 0},
      {K::Button, cmd::kEither, 0, nullptr, 0},
      Sep,
      {K::Button, cmd::kCursors, 0, nullptr, 0},
      {K::ColorCombo, cmd::kCursorSource, 50, nullptr, 0},
      Sep,
      {K::PanelButton, cmd::kMeasure, 0, "Measure", 0},
      Sep,
      {K::Button, cmd::kVector, 0, nullptr, 0},
      {K::Button, cmd::kDot, 0, nullptr, 0},
      Sep,
      {K::PanelButton, cmd::kDDS, 0, "DDS", 0},
      {K::PanelButton, cmd::kLA, 0, "LA", 0},
  };
  return kLayout;
}

// Maps a command id to a swatch value. Two ids share -1, the listed ids have their own value, and
// any unlisted id gets 0xFFFFFF.
std::int64_t LabelSwatchColor(int command) {
  switch (command) {
    case 32771:
      return 0x00FFFF;
    case 32772:
      return 0xFFFF00;
    case 32773:
      return 0x0000FF;
    case 32774:
      return 0x00FF00;
    case 32786:
      return 0x0080FF;
    case 32790:
    case 32815:
      return -1;
    default:
      return 0xFFFFFF;
  }
}

// Gives the shared toolbar code its two lookups as callbacks; the rule's other members stay as a
// default-constructed ToolbarRule has them.
appui::ToolbarRule ScopeToolbarRule() {
  appui::ToolbarRule rule;
  rule.button_text = ButtonFace;
  rule.label_swatch = LabelSwatchColor;
  return rule;
}

}  // namespace scope::ui
