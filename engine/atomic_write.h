#pragma once

#include <opencv2/core.hpp>

#include <string>

// Encodes the picture with cv::imencode (format from the path's extension),
// writes it to a new file beside path, flushes that to disk and renames it
// into place, so the destination is either the complete new picture or left
// as it was: a write, flush or close that fails replaces nothing. A file that is replaced keeps
// its permission bits. Returns false on any failure, having removed its
// temporary file, with a short reason in *reason when given ("No space left
// on device"). Never throws. An interrupt while writing removes the temporary
// file (platform/interrupt_cleanup.h).
bool writeImageAtomically(const std::string& path, const cv::Mat& picture,
                          std::string* reason = nullptr);

// Removes the temporary files writeImageAtomically leaves in folder (".NAME.
// tmp-XXXXXX.EXT", locked while written) when a run is killed mid-write and
// no process holds them any more; returns how many. Every write runs it on
// its destination's folder ("" is the current one).
int removeLeftoverTemporaries(const std::string& folder);
