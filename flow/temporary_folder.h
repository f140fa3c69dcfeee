#pragma once

#include <QString>

// The process's private folder for temporary files: made on first use inside
// the system's temporary folder, readable by this user only (0700), removed
// when the process ends, also when a termination signal (SIGINT, SIGTERM,
// SIGHUP) ends it (through platform/interrupt_cleanup.h, which removes any
// half-written save too). Empty when it could not be made. The first use also
// removes the folders of earlier runs that crashed (see below).
QString privateTemporaryFolder();

// The file in a private folder that names the process using it.
inline constexpr char kTemporaryFolderOwnerFile[] = "owner.pid";

// Removes the private folders that Tonelift processes left in root when they
// crashed: named tonelift-XXXXXX, owned by this user, private (0700), its
// owner file naming a process that no longer runs, and untouched for at least
// minimumAgeSeconds (a process in another PID namespace sharing root is not
// seen by the check). Folders of running processes and anything not quite
// ours stay. Returns how many were removed.
int removeStaleTemporaryFolders(const QString& root, int minimumAgeSeconds = 300);
