// document_diagnostics.cpp - a document's share of an analysis's reports.
#include "lsp/features/document_diagnostics.h"

#include <algorithm>
#include <set>

#include "lsp/features/script_model.h"
#include "lsp/workspace/file_uri.h"

namespace {

// Selects from an analysis what one document should show and where. Reports that arose in the
// document keep their range, while those from a file it includes move to the include directive,
// with the way down attached as related places. Includes that read nothing are added as warnings
// afterwards. Each entry passes through one filter for duplicates, and the list is sorted last.
std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// Where an include stands in its file: on its name, else the whole directive.
CBLPARSE_TEXT_RANGE IncludeRange(const CBLPARSE_SYNTAX_TREE& tree, uint32_t include) {
    // An index that names no node gives an empty range at the start instead of reading outside the
    // tree.
    if (include >= tree.Nodes().size()) return {};
    const uint32_t name = IncludeNameNode(tree, include);
    const uint32_t at = name == kNoSyntaxIndex ? include : name;
    return tree.RangeOf(tree.Node(at).begin, tree.Node(at).end);
}

// Reports and include sites carry both an index and a name. The key wins when the index is valid
// and has one, otherwise the given name stands in, so comparisons with the document's key still
// work.
std::string KeyOf(const ScriptAnalysis& a, uint32_t file, const std::string& fallback) {
    return file < a.file_keys.size() && !a.file_keys[file].empty() ? a.file_keys[file] : fallback;
}

}  // namespace

std::vector<FeatureDiagnostic> DiagnosticsOf(const ScriptAnalysis& a, const std::string& key) {
    std::vector<FeatureDiagnostic> out;
    std::set<std::string> seen;
    auto add = [&](FeatureDiagnostic d) {
        // Range and message alone make the identity, such as "3:4-3:9 text". Severity and related
        // places are not part of it, so of two equal entries the first is kept with its own.
        std::string identity = std::to_string(d.range.begin.line) + ":" +
                               std::to_string(d.range.begin.column) + "-" +
                               std::to_string(d.range.end.line) + ":" +
                               std::to_string(d.range.end.column) + " " + d.message;
        if (seen.insert(std::move(identity)).second) out.push_back(std::move(d));
    };
    const auto& files = a.result.files;
    for (const CBLPARSE_DIAGNOSTIC& report : a.result.diagnostics) {
        const std::string message = Trimmed(report.message);
        const std::string origin = KeyOf(a, report.file, report.file_name);
        if (origin == key) {
            add({report.range, report.severity, message, {}});
            continue;
        }
        // The chain runs from the outermost include inwards. The document may stand in it at more
        // than one place, and each gets its own entry.
        for (std::size_t i = 0; i < report.chain.size(); ++i) {
            const CBLPARSE_INCLUDE_SITE& site = report.chain[i];
            if (KeyOf(a, site.file, site.file_name) != key || site.file >= files.size()) continue;
            FeatureDiagnostic d;
            d.range = IncludeRange(files[site.file].tree, site.node);
            d.severity = report.severity;
            d.message = message + " (in " + origin + ", line " +
                        std::to_string(report.range.begin.line + 1) + ")";
            // With the chain a, b and a report from c, the entry for a lists b's include as
            // "included from here: c" and then the report itself. The last site has no successor,
            // so its target is the origin.
            for (std::size_t j = i + 1; j < report.chain.size(); ++j) {
                const CBLPARSE_INCLUDE_SITE& deeper = report.chain[j];
                const std::string next =
                    j + 1 < report.chain.size()
                        ? KeyOf(a, report.chain[j + 1].file, report.chain[j + 1].file_name)
                        : origin;
                d.related.push_back({{KeyOf(a, deeper.file, deeper.file_name), deeper.range},
                                     "included from here: " + next});
            }
            d.related.push_back({{origin, report.range}, message});
            add(std::move(d));
        }
    }
    // Includes that read nothing.
    for (const CBLPARSE_MISSING_INCLUDE& missing : a.result.missing) {
        if (KeyOf(a, missing.file, "") != key) continue;
        std::string included;
        // The reasons in `unread` are looked up by normal path. A path that cannot be brought into
        // that form is used and shown as written.
        if (!NormalPath(missing.path, &included)) included = missing.path;
        const auto unread = a.unread.find(included);
        const std::string why = unread == a.unread.end() ? "" : unread->second;
        FeatureDiagnostic d;
        d.range = missing.range;
        d.severity = CBLPARSE_SEVERITY::WARNING;
        d.message = why.empty() ? "included file '" + included + "' does not exist"
                                : "included file '" + included + "' is not read: " + why;
        add(std::move(d));
    }
    // In the order of the text, as an editor lists them; the parse's order
    // among those at one place.
    std::stable_sort(out.begin(), out.end(),
                     [](const FeatureDiagnostic& x, const FeatureDiagnostic& y) {
                         // Only the start is compared, so entries that begin at one place count as
                         // equal and keep the order in which they were added, parser reports
                         // before missing includes.
                         const auto& p = x.range.begin;
                         const auto& q = y.range.begin;
                         return p.line != q.line ? p.line < q.line : p.column < q.column;
                     });
    return out;
}
