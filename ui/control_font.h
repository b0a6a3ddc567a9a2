#pragma once
// The font of the program's native controls (dialogs, the popup list): style.conf [Font]
// Control, once the shared drawing resources exist; the toolkit's font before that.
#include <QFont>

namespace Window {

QFont controlFont();

}  // namespace Window
