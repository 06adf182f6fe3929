// The scope's own message texts beyond the original's keys, with their keys
// in scope/ui/res/default.lug (the keys both programs share are in
// common/lang/added_texts.h). Each text is the current language's, or the
// built-in English one while no language table is registered, so a box
// never comes up empty.
#pragma once

#include <QString>

namespace scope::ui {

inline constexpr int kDocumentNotSavedText = 10110;   // "The document %1 could not be saved."
inline constexpr int kDocumentNotOpenedText = 10111;  // "The document %1 could not be opened."
inline constexpr int kDocumentTooLargeText = 10112;   // "The file is too large to be a document."
inline constexpr int kAlreadyExistsText = 10113;      // "%1 already exists."
inline constexpr int kReplaceItText = 10114;          // "Do you want to replace it?"

// "The document <path> could not be saved." / "... opened.", with the
// reason on the line below.
QString DocumentNotSavedMessage(const QString& path, const QString& why);
QString DocumentNotOpenedMessage(const QString& path, const QString& why);
// "The file is too large to be a document."
QString DocumentTooLargeText();
// The question before a name the program completed after the save dialog
// replaces a file: "<name> already exists.", then "Do you want to replace it?".
QString ReplaceQuestion(const QString& file_name);

}  // namespace scope::ui
