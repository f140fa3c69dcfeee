#pragma once

#include <QString>

// The dark, flat look of the main screen and its sheets.
QString mainScreenStyleSheet();
