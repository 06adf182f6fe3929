// The programs' message boxes, with the hook tests put in their place.
#pragma once

#include <functional>

#include <QString>

class QWidget;

namespace appui {

// Takes the place of every box: the text and whether a Yes/No answer is
// asked; returns whether the answer is Yes.
using MessageHook = std::function<bool(const QString& text, bool ask)>;

// The caption of every message box: the application's title (its name,
// "Brisolt" or "Quennet"), not the title of the window it stands over.
QString MessageCaption();

// An information box (ask false, returns true) or a Yes/No question (returns
// true for Yes), captioned with MessageCaption(). With a hook, the hook
// answers and no box is shown.
bool ShowMessage(QWidget* parent, const MessageHook& hook, const QString& text, bool ask);
// A box with the exclamation icon; with a hook, the hook sees it as a plain
// message.
void ShowWarning(QWidget* parent, const MessageHook& hook, const QString& text);

}  // namespace appui
