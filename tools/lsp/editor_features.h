// editor_features.h - hover, definition, completion, signature help and
// document symbols, answered from the tolerant index (so they work on the
// rest of a document while it has an error) and the walk over includes (so
// they know what the entry script declared before a fragment's include).
//
// Contract: every function takes a document of the workspace and a byte
// offset in it (already clamped to the text) and fills a JSON value with the
// protocol's result, null when there is nothing to show. Positions in the
// result are 0-based lines and UTF-16 columns.
#pragma once

#include <rapidjson/document.h>

#include "tools/lsp/workspace.h"

using JsonAllocator = rapidjson::MemoryPoolAllocator<>;

void Hover(Workspace& ws, FileView* file, std::size_t offset, rapidjson::Value* out,
           JsonAllocator& a);
void Definition(Workspace& ws, FileView* file, std::size_t offset, rapidjson::Value* out,
                JsonAllocator& a);
void Completion(Workspace& ws, FileView* file, std::size_t offset, rapidjson::Value* out,
                JsonAllocator& a);
void SignatureHelp(Workspace& ws, FileView* file, std::size_t offset, rapidjson::Value* out,
                   JsonAllocator& a);
void DocumentSymbols(FileView* file, rapidjson::Value* out, JsonAllocator& a);

// A protocol range of `span` in `file`.
rapidjson::Value RangeOf(const FileView& file, Span span, JsonAllocator& a);
rapidjson::Value RangeOf(TextPosition begin, TextPosition end, JsonAllocator& a);
