// workspace_limits.h - every bound of the language server's workspace, each
// with its reason.
#pragma once

#include <cstddef>

namespace workspace_limits {

// Most documents held open at once: each holds its text, its line index and
// its copy in the overlay.
constexpr std::size_t kMaxOpenDocuments = 4096;

// Largest file read from disk: the biggest message a client may send
// (a document's text), so a file is never bigger than the same file opened.
// A larger one is refused without being read, and its stamp remembered so
// that it is not looked at again until it changes.
constexpr std::size_t kMaxDiskFileBytes = std::size_t(128) << 20;

// Most files read from disk for one analysis: a bound on the work of one
// change, whatever the include graph.
constexpr std::size_t kMaxFilesPerAnalysis = 4096;

// Most rounds of one analysis: each round reads the files the previous one
// found included but not yet read, so the rounds follow the include depth,
// which the parser bounds at 64.
constexpr int kMaxAnalysisRounds = 66;

// A text's spare capacity kept after an edit: past twice its size and this,
// the storage is given back, so that a document's memory follows its text.
constexpr std::size_t kSpareTextBytes = std::size_t(64) << 10;

}  // namespace workspace_limits
