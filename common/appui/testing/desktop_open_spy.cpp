/*
 * While it exists, file URLs opened through QDesktopServices go to this object's Open slot instead
 * of the desktop.
 */
#include "common/appui/testing/desktop_open_spy.h"

#include <QDesktopServices>
#include <QString>

namespace appui::testing {

DesktopOpenSpy::DesktopOpenSpy() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }

DesktopOpenSpy::~DesktopOpenSpy() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

}  // namespace appui::testing
