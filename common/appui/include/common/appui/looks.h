// The application looks 205-219 both programs offer in their "Application
// Look" menu: a Qt style and palette for each.
#pragma once

#include <QColor>
#include <QString>

namespace appui {

inline constexpr int kLookFirst = 205, kLookLast = 219, kLookDefault = 210;

// Applies look 205-219 to the application (a Qt style and palette); any
// other id keeps the current palette. Returns the look now in force. In
// every look the disabled colours differ from the enabled ones; a look of
// its own colours dims its disabled texts to a contrast ratio of at most
// 2.7:1 with their ground (at least half way to it).
int ApplyApplicationLook(int look, int current);

// A short name of each look (empty for an id that is none): 205-208, 210
// and 219 use the style's standard palette, 209 gray, 215 blue, 216 black,
// 217 silver and 218 aqua their own colours.
QString LookName(int look);

// The contrast ratio of two colours, 1 (the same) .. 21 (black on white),
// from their relative luminances (sRGB).
double ContrastRatio(const QColor& a, const QColor& b);

}  // namespace appui
