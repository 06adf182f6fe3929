// Sizes controls so that their texts fit in the font they are drawn in.
//
// The widths the layouts give in pixels were chosen for the original
// platform's fonts; here a control keeps such a width as its least width and
// grows to its longest text in the font actually in use.
#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QFont;
class QLabel;

namespace appui {

// The width a drop-down list needs to show its longest entry whole (frame
// and arrow included, by the style's own measure).
int ComboWidthForTexts(const QComboBox* combo);
// Keeps the combo at max(least_width, ComboWidthForTexts) from now on,
// whenever its entries or its font change.
void KeepComboWide(QComboBox* combo, int least_width);

// The width a label needs to show each of `texts` whole.
int LabelWidthForTexts(const QLabel* label, const QStringList& texts);
// Fixes the label's width at max(least_width, LabelWidthForTexts).
void FitLabelWidth(QLabel* label, int least_width, const QStringList& texts);

// A clock text of the longest form: every digit is the font's widest.
QString WidestDigitsText(const QFont& font, const QString& text);

}  // namespace appui
