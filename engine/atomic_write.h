#pragma once

#include <opencv2/core.hpp>

#include <string>

// Writes the picture with cv::imwrite (format from the path's extension) to a
// new file beside path and renames it into place, so the destination is either
// the complete new picture or left as it was. A file that is replaced keeps
// its permission bits. Returns false on any failure, having removed its
// temporary file, with a short reason in *reason when given ("No space left
// on device"). Never throws.
bool writeImageAtomically(const std::string& path, const cv::Mat& picture,
                          std::string* reason = nullptr);

// Temporary files being written are listed so that an interrupt or a
// termination signal (SIGINT, SIGTERM, SIGHUP) removes them before the process
// ends. The handlers are installed with the first listed file; a handler that
// was there before is called after the removal, otherwise the signal's
// default action ends the process.
namespace interrupt_cleanup {

// Lists path; returns a ticket for forget(), or -1 when the list is full.
int remember(const std::string& path);
void forget(int ticket);

// Removes every listed file. Async-signal-safe: a program with its own
// handlers may call it from them.
void removeListedFiles();

}  // namespace interrupt_cleanup
