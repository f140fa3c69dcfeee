#pragma once

#include <string>

// Why the last call of an engine entry point on this thread wrote no output,
// as a phrase for one line of a message ("cannot read 'a.jpg': ..."); empty
// when that call succeeded. The entry points themselves only return 0.
std::string engineLastFailure();
