// references.cpp - who names what, by the model's lookups.
#include "lsp/features/references.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "language/directive_words.h"
#include "language/language_limits.h"
#include "language/lexical.h"

namespace {

// Finds the keyword or constant under the cursor, every place that means it, and the edits that
// rename it. A use is tied to its definition by asking the model what the name means at the time
// the use was read, not by comparing spelling alone. NameTargetAt gives the target, a definition's
// file key and node, which ReferencesOf then seeks in each analysis whose closure holds that file.
// RenameEdits first checks in those analyses that no name would change its meaning, then makes one
// edit for each reference.
CBLPARSE_NODE DefinitionKind(bool constant) {
    return constant ? CBLPARSE_NODE::CONSTANT : CBLPARSE_NODE::DECLARATION;
}
CBLPARSE_NODE UseKind(bool constant) {
    return constant ? CBLPARSE_NODE::CONSTANT_REF : CBLPARSE_NODE::CALL;
}

const ModelName* Lookup(const ScriptModel& model, bool constant, std::string_view name,
                        uint64_t time) {
    return constant ? model.Constant(name, time) : model.Declaration(name, time);
}

// Compared by file key, not by index: a file can have several entries in one analysis and other
// indexes in another.
bool IsTarget(const ScriptModel& model, const ModelName* m, const NameTarget& t) {
    return m && m->node == t.node && model.analysis().file_keys[m->file] == t.key;
}

// The model's entry of a definition node: what it made, or null.
const ModelName* Made(const ScriptModel& model, uint32_t file, uint32_t node, bool constant) {
    const CBLPARSE_SYNTAX_TREE& tree = model.analysis().result.files[file].tree;
    // Looked up at the node's end, when the definition has been read. If the name then leads to
    // another node, this one made nothing that can be seen, and the result is null.
    const ModelName* m =
        Lookup(model, constant, NameOf(tree, node), model.TimeAt(file, tree.Node(node).end));
    return m && m->file == file && m->node == node ? m : nullptr;
}

std::string Where(const ScriptModel& model, uint32_t file, uint32_t node) {
    const CBLPARSE_SYNTAX_TREE& tree = model.analysis().result.files[file].tree;
    return model.analysis().file_keys[file] + ", line " +
           std::to_string(tree.PositionOf(tree.Node(node).begin).line + 1);
}

// Calls `visit(file, node)` for every node of a kind in every file of a model.
template <typename Visit>
void EachNode(const ScriptModel& model, CBLPARSE_NODE kind, Visit visit) {
    const auto& files = model.analysis().result.files;
    for (uint32_t f = 0; f < files.size(); ++f) {
        const auto& nodes = files[f].tree.Nodes();
        // Node 0 is the root and is left out. A file that an analysis read twice is visited once
        // for each entry.
        for (uint32_t i = 1; i < nodes.size(); ++i) {
            if (nodes[i].kind == kind) visit(f, i);
        }
    }
}

}  // namespace

// Whether a new name can stand as one word of a script: "fade_2" can, while "" and "42" cannot.
bool IsScriptWord(const std::string& name) {
    if (name.empty() || name.size() > kMaxWordLength) return false;
    bool digits = true;
    for (char c : name) {
        // The cast keeps the bytes of a non-ASCII character from turning negative where char is
        // signed.
        if (!IsWordChar(static_cast<unsigned char>(c))) return false;
        digits = digits && IsDigit(c);
    }
    return !digits;
}

std::optional<NameTarget> NameTargetAt(const ScriptModel& model, uint32_t file,
                                       CBLPARSE_TEXT_POSITION at, std::string* why) {
    const auto& a = model.analysis();
    *why = "no keyword or constant stands here";
    if (file >= a.result.files.size()) return std::nullopt;
    const CBLPARSE_SYNTAX_TREE& tree = a.result.files[file].tree;
    const uint32_t offset = tree.OffsetOf(at);
    // The cursor may stand just after a name.
    for (uint32_t probe : {offset, offset > 0 ? offset - 1 : offset}) {
        const uint32_t token = tree.TokenAt(probe);
        if (token >= tree.Tokens().size() || tree.Tokens()[token].kind != CBLPARSE_TOKEN::WORD) {
            continue;
        }
        const uint32_t n = tree.NodeAt(probe);
        const CBLPARSE_SYNTAX_NODE& node = tree.Node(n);
        // Only the node's own name token counts, so a word among a call's values names nothing
        // here.
        if (NameToken(tree, n) != token) continue;
        const std::string name = NameOf(tree, n);
        const bool constant =
            node.kind == CBLPARSE_NODE::CONSTANT || node.kind == CBLPARSE_NODE::CONSTANT_REF;
        const ModelName* m = nullptr;
        switch (node.kind) {
            case CBLPARSE_NODE::DECLARATION:
            case CBLPARSE_NODE::CONSTANT:
                // A definition stands for itself, provided that the model holds an entry made by
                // it.
                m = Made(model, file, n, constant);
                if (!m) *why = "`" + name + "` is not read as a definition here";
                break;
            case CBLPARSE_NODE::CALL:
            case CBLPARSE_NODE::CONSTANT_REF:
                // A use stands for the definition that was known when the parse reached it.
                m = Lookup(model, constant, name, model.TimeAt(file, node.begin));
                if (!m) {
                    *why = "`" + name + "`: no " + (constant ? "constant" : "declaration") +
                           " of this name is known here";
                }
                break;
            default:
                // Leaves the switch and goes on with the next probe.
                continue;
        }
        // A name was found but leads nowhere. The search ends here, so that the message set above
        // is kept.
        if (!m) return std::nullopt;
        const CBLPARSE_SYNTAX_TREE& home = a.result.files[m->file].tree;
        why->clear();
        // The name is spelled as in the definition, which may differ in case from the word under
        // the cursor. The range is that of the word under the cursor.
        return NameTarget{constant, NameOf(home, m->node), a.file_keys[m->file], m->node,
                          TokenRange(tree, token)};
    }
    return std::nullopt;
}

std::vector<FeatureReference> ReferencesOf(const std::vector<const ScriptModel*>& models,
                                           const NameTarget& target) {
    // By key and the token's offset: a file read twice counts once.
    std::map<std::pair<std::string, uint32_t>, FeatureReference> found;
    const std::string lower = Lower(target.name);
    for (const ScriptModel* model : models) {
        const auto& a = model->analysis();
        // An analysis whose closure lacks the target's file cannot name the target.
        if (!a.closure.count(target.key)) continue;
        auto add = [&](uint32_t file, uint32_t node, bool definition) {
            const CBLPARSE_SYNTAX_TREE& tree = a.result.files[file].tree;
            const uint32_t token = NameToken(tree, node);
            if (token == kNoSyntaxIndex) return;
            // emplace keeps the first entry for a place, so one that several analyses share is
            // listed once.
            found.emplace(
                std::make_pair(a.file_keys[file], tree.Tokens()[token].begin),
                FeatureReference{{a.file_keys[file], TokenRange(tree, token)}, definition});
        };
        // The definition is matched by node and file key and needs no lookup.
        EachNode(*model, DefinitionKind(target.constant), [&](uint32_t file, uint32_t node) {
            if (node == target.node && a.file_keys[file] == target.key) add(file, node, true);
        });
        EachNode(*model, UseKind(target.constant), [&](uint32_t file, uint32_t node) {
            const CBLPARSE_SYNTAX_TREE& tree = a.result.files[file].tree;
            // A cheap test by spelling first; only uses with the target's name go on to the
            // lookup.
            if (!NameIs(tree, node, lower)) return;
            const std::string name = NameOf(tree, node);
            const uint64_t time = model->TimeAt(file, tree.Node(node).begin);
            // The same spelling may mean another definition at this time, and such a use is left
            // out.
            if (IsTarget(*model, Lookup(*model, target.constant, name, time), target)) {
                add(file, node, false);
            }
        });
    }
    std::vector<FeatureReference> out;
    // The map gives the places by file key, then by offset. The definition is moved to the front,
    // the uses keep that order.
    for (auto& [where, ref] : found) {
        if (ref.definition)
            out.insert(out.begin(), ref);
        else
            out.push_back(ref);
    }
    return out;
}

bool RenameEdits(const std::vector<const ScriptModel*>& models, const NameTarget& target,
                 const std::string& name, std::vector<FeatureEdit>* edits, std::string* why) {
    const char* what = target.constant ? "constant" : "keyword";
    if (!IsScriptWord(name)) {
        *why = "`" + name + "` is no name a " + what +
               " can take: only letters, digits and '_' (not digits alone), at most " +
               std::to_string(kMaxWordLength) + " of them";
        return false;
    }
    const std::string lower = Lower(name);
    // A call spelled like one of these words would be read as a directive. Constants are not held
    // to this rule.
    if (!target.constant &&
        (lower == kIncludeWord || lower == kIncludeIfIntWord || lower == kIncludeIfFloatWord)) {
        *why = "`" + name + "` is a directive's word, not a keyword's";
        return false;
    }
    // A change of case alone, "fade" to "Fade", leaves every lookup as it was, so no clash can
    // arise from it.
    if (lower != Lower(target.name)) {
        for (const ScriptModel* model : models) {
            const auto& a = model->analysis();
            if (!a.closure.count(target.key)) continue;
            // What the target made in this analysis (one a time it was read).
            std::vector<const ModelName*> made;
            EachNode(*model, DefinitionKind(target.constant), [&](uint32_t file, uint32_t node) {
                if (node != target.node || a.file_keys[file] != target.key) return;
                if (const ModelName* m = Made(*model, file, node, target.constant)) {
                    made.push_back(m);
                }
            });
            std::string problem;
            // A definition of the new name in the same scope.
            EachNode(*model, DefinitionKind(target.constant), [&](uint32_t file, uint32_t node) {
                // The first problem found is the one reported; later nodes are passed over.
                if (!problem.empty()) return;
                const CBLPARSE_SYNTAX_TREE& tree = a.result.files[file].tree;
                if (!NameIs(tree, node, lower)) return;
                const ModelName* other = Made(*model, file, node, target.constant);
                for (const ModelName* m : made) {
                    // Two entries that end at the same time belong to the same scope. One that
                    // ends at another time is in an outer or inner scope and is judged by the uses
                    // below.
                    if (other && other->until == m->until) {
                        problem = "`" + name + "` is already " +
                                  (target.constant ? "defined" : "declared") + " in that scope (" +
                                  Where(*model, file, node) + ")";
                    }
                }
            });
            // A place that would name something else than it does.
            auto visible = [&](uint64_t time) -> const ModelName* {
                // The target's entry that is in force at a time. The span is half open: an entry
                // from 10 until 50 is seen at 10 and no longer at 50.
                for (const ModelName* m : made) {
                    if (m->from <= time && time < m->until) return m;
                }
                return nullptr;
            };
            EachNode(*model, UseKind(target.constant), [&](uint32_t file, uint32_t node) {
                if (!problem.empty()) return;
                const CBLPARSE_SYNTAX_TREE& tree = a.result.files[file].tree;
                const std::string used = Lower(NameOf(tree, node));
                const uint64_t time = model->TimeAt(file, tree.Node(node).begin);
                const ModelName* other = Lookup(*model, target.constant, name, time);
                if (used == Lower(target.name)) {
                    const ModelName* now = Lookup(*model, target.constant, used, time);
                    // A use of the target would be taken over by an entry of the new name that
                    // began later. With the target from 10 and the other from 40, a use at 50
                    // would change its meaning; with the other from 5 it would not.
                    if (IsTarget(*model, now, target) && other && other->from > now->from) {
                        problem = "the " + std::string(what) + " at " + Where(*model, file, node) +
                                  " would name the `" + other->name + "` of " +
                                  Where(*model, other->file, other->node);
                    }
                } else if (used == lower) {
                    const ModelName* mine = visible(time);
                    // The reverse case: a use that already has the new name would fall to the
                    // target, if that is in force and began after what the use means now, or if
                    // the use means nothing yet. With the other from 10 and the target from 40, a
                    // use at 50 is such a clash.
                    if (mine && (!other || other->from < mine->from)) {
                        problem = "the `" + NameOf(tree, node) + "` at " +
                                  Where(*model, file, node) + " would name this " + what;
                    }
                }
            });
            if (!problem.empty()) {
                *why = "cannot rename to `" + name + "`: " + problem;
                // One clash in any analysis refuses the whole rename, and `edits` is left
                // untouched.
                return false;
            }
        }
    }
    edits->clear();
    // The list holds the definition too, so it is renamed together with its uses. Each range
    // covers the name token alone, which leaves the rest of the statement as written.
    for (const FeatureReference& r : ReferencesOf(models, target)) {
        edits->push_back({r.place.key, r.place.range, name});
    }
    return true;
}
