#pragma once

#include <QString>

// What Help > About Tonelift says: the version, the licence and the libraries
// the program stands on, with the versions it was built with.
namespace AboutBox {

inline constexpr const char* kTitle = QT_TRANSLATE_NOOP("AppDelegate", "About Tonelift");
inline constexpr const char* kLicence = "MIT";

// Rich text for the about dialog.
QString text();

}  // namespace AboutBox
