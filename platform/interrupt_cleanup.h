#pragma once

#include <string>

// What a process leaves behind when an interrupt or a termination signal
// (SIGINT, SIGTERM, SIGHUP) ends it: temporary files being written and
// scratch folders are removed first. One handler per process serves every
// user; it is installed with the first listed file or action. A handler that
// was there before is called after the removal, otherwise the signal's
// default action ends the process. POSIX only, so every room may use it.
namespace interrupt_cleanup {

// Lists path; returns a ticket for forget(), or -1 when the list is full.
int remember(const std::string& path);
void forget(int ticket);

// Adds a function the handler runs before removing the listed files; it must
// be async-signal-safe. Returns false when no room is left.
bool addAction(void (*action)());

// Removes every listed file (the handler does so after running the actions).
// Async-signal-safe.
void removeListedFiles();

}  // namespace interrupt_cleanup
