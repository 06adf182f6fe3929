// The shared translation adapters under the scope application's names.
#pragma once

#include <appui/qt_lang.h>

namespace scope::ui {

using appui::ControlId;
using appui::FromQ;
using appui::kCommandIdProperty;
using appui::kControlIdProperty;
using appui::QtDialogAdapter;
using appui::QtMenuAdapter;
using appui::SetControlId;
using appui::ToQ;

}  // namespace scope::ui
