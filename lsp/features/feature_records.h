// feature_records.h - what the features hand back: plain records, in the
// positions of the protocol (0-based lines, UTF-16 columns), files named by
// their workspace keys. The glue turns them into the protocol's JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cblparse/syntax.h"

struct FeaturePlace {
    std::string key;
    CBLPARSE_TEXT_RANGE range;
};

struct FeatureDiagnostic {
    CBLPARSE_TEXT_RANGE range;
    CBLPARSE_SEVERITY severity = CBLPARSE_SEVERITY::ERROR;
    std::string message;
    // The places down an include chain, each with what it says there.
    std::vector<std::pair<FeaturePlace, std::string>> related;
};

struct FeatureHover {
    std::string markdown;
    CBLPARSE_TEXT_RANGE range;
};

// The kinds are the protocol's own numbers.
enum class CompletionKind {
    kFunction = 3,
    kVariable = 6,
    kFile = 17,
    kKeyword = 14,
    kConstant = 21,
    kTypeParameter = 25
};

struct FeatureCompletion {
    std::string label;
    CompletionKind kind = CompletionKind::kKeyword;
    std::string detail;
    std::string filter;  // what the client matches the typed word against
};

struct FeatureSignature {
    std::string label;
    std::vector<std::pair<uint32_t, uint32_t>> parameters;  // UTF-16 offsets in the label
    std::string documentation;                              // markdown
    uint32_t active = 0;
};

enum class SymbolKind { kFunction = 12, kInterface = 11, kConstant = 14 };

struct FeatureSymbol {
    std::string name;
    std::string detail;
    SymbolKind kind = SymbolKind::kFunction;
    CBLPARSE_TEXT_RANGE range;
    CBLPARSE_TEXT_RANGE selection;
    std::vector<FeatureSymbol> children;
};

// One replacement in a file: `range` of its text becomes `text` (UTF-8).
struct FeatureEdit {
    std::string key;
    CBLPARSE_TEXT_RANGE range;
    std::string text;
};
