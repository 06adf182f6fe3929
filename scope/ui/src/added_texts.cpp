/*
 * Builds the scope's document and file-replace message texts from the language strings, with
 * built-in English where the language gives none. Each path or file name fills the %1 place, and a
 * second text, such as the reason or the question, follows on its own line.
 */
#include "scope/ui/added_texts.h"

#include "common/appui/qt_lang.h"
#include "common/lang/added_texts.h"

namespace scope::ui {
namespace {

QString Text(int id, const char* english) { return appui::ToQ(GetLanguageStringOr(id, english)); }

}  // namespace

QString DocumentNotSavedMessage(const QString& path, const QString& why) {
  return Text(kDocumentNotSavedText, "The document %1 could not be saved.").arg(path) + QLatin1Char('\n') + why;
}

QString DocumentNotOpenedMessage(const QString& path, const QString& why) {
  return Text(kDocumentNotOpenedText, "The document %1 could not be opened.").arg(path) + QLatin1Char('\n') + why;
}

QString DocumentTooLargeText() { return Text(kDocumentTooLargeText, "The file is too large to be a document."); }

QString ReplaceQuestion(const QString& file_name) {
  return Text(kAlreadyExistsText, "%1 already exists.").arg(file_name) + QLatin1Char('\n') +
         Text(kReplaceItText, "Do you want to replace it?");
}

}  // namespace scope::ui
