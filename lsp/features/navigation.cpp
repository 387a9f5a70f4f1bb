// navigation.cpp - hover and definition over the syntax tree.
#include "lsp/features/navigation.h"

#include "lsp/workspace/file_uri.h"

namespace {

// Answers hover and go to definition from one lookup of what stands under the cursor. TargetAt
// climbs the syntax tree from the cursor to a node that carries a name and gives back that node,
// its kind and the range to highlight. Both entry points then ask the model what the name means at
// the time the parse reached that node, so a later definition does not count for an earlier use.
// Hover turns the answer into markdown, with a message when nothing is known, while definition
// gives a place or nothing. A target whose node is kNoSyntaxIndex means that no name was found.
struct Target {
    uint32_t node = kNoSyntaxIndex;  // the node the place is about
    CBLPARSE_NODE kind = CBLPARSE_NODE::FILE;
    CBLPARSE_TEXT_RANGE range;  // what to highlight
};

// The name or reference under the cursor: a call's or a declaration's or a
// constant's name, a constant or variable reference, an include's file name.
Target TargetAt(const CBLPARSE_SYNTAX_TREE& tree, CBLPARSE_TEXT_POSITION at) {
    const uint32_t offset = tree.OffsetOf(at);
    // The cursor may stand just after a name.
    for (uint32_t probe : {offset, offset > 0 ? offset - 1 : offset}) {
        const uint32_t token = tree.TokenAt(probe);
        if (token >= tree.Tokens().size()) continue;
        const CBLPARSE_SYNTAX_TOKEN& t = tree.Tokens()[token];
        if (t.kind != CBLPARSE_TOKEN::WORD && t.kind != CBLPARSE_TOKEN::STRING) continue;
        // Climbs from the innermost node and stops before node 0, the root, which carries no name.
        for (uint32_t n = tree.NodeAt(probe); n != kNoSyntaxIndex && n != 0;
             n = tree.Node(n).parent) {
            const CBLPARSE_SYNTAX_NODE& node = tree.Node(n);
            switch (node.kind) {
                case CBLPARSE_NODE::CONSTANT_REF:
                case CBLPARSE_NODE::VARIABLE_REF:
                    return {n, node.kind, tree.RangeOf(node.begin, node.end)};
                case CBLPARSE_NODE::CALL:
                case CBLPARSE_NODE::DECLARATION:
                case CBLPARSE_NODE::CONSTANT:
                    // Only the name itself counts. On another word inside a call the climb goes on
                    // to the outer nodes, whose name tokens differ too, and ends with no target.
                    if (NameToken(tree, n) == token) return {n, node.kind, TokenRange(tree, token)};
                    break;
                case CBLPARSE_NODE::LITERAL: {
                    const uint32_t parent = node.parent;
                    if (parent != kNoSyntaxIndex &&
                        (tree.Node(parent).kind == CBLPARSE_NODE::INCLUDE ||
                         tree.Node(parent).kind == CBLPARSE_NODE::INCLUDE_IF) &&
                        IncludeNameNode(tree, parent) == n) {
                        // The target is the include, which the model is asked about, but the
                        // highlight stays on the file name.
                        return {parent, tree.Node(parent).kind, tree.RangeOf(node.begin, node.end)};
                    }
                    break;
                }
                default:
                    break;
            }
        }
    }
    return {};
}

std::string Where(const ScriptModel& model, const ModelName& name, const char* verb) {
    const auto& a = model.analysis();
    const CBLPARSE_SYNTAX_TREE& tree = a.result.files[name.file].tree;
    // Positions count lines from 0, the reader from 1.
    const uint32_t line = tree.PositionOf(tree.Node(name.node).begin).line + 1;
    return std::string("\n\n") + verb + " in `" + a.file_keys[name.file] + "`, line " +
           std::to_string(line);
}

// Where a key's file lies on disk, for a hover: the key when it has no path.
std::string DiskPathOf(const Settings& settings, const std::string& key) {
    // An empty result tells the caller to show the key instead: a "~doc/" key has no path on disk,
    // and a root key has none while no root is set.
    if (key.rfind("~doc/", 0) == 0 || (IsRootKey(key) && settings.root.empty())) return "";
    return PathOfKey(key, settings.root);
}

// A fenced markdown block, so the client shows the text as code and reads no markup in it.
std::string Code(const std::string& text) {
    return "```cbl\n" + text + "\n```";
}

// The variable a reference names: "%name" or "%name.m".
std::string VariableText(const CBLPARSE_SYNTAX_TREE& tree, uint32_t node) {
    std::string text = Folded(tree, node);
    std::string out;
    for (char c : text) {
        if (c != ' ') out += c;
    }
    return out;
}

}  // namespace

std::optional<FeatureHover> HoverAt(const ScriptModel& model, uint32_t file,
                                    CBLPARSE_TEXT_POSITION at, const Settings& settings) {
    const auto& a = model.analysis();
    if (file >= a.result.files.size()) return std::nullopt;
    const CBLPARSE_SYNTAX_TREE& tree = a.result.files[file].tree;
    const Target t = TargetAt(tree, at);
    if (t.node == kNoSyntaxIndex) return std::nullopt;
    // The place in the parse order at which this node was read. Declarations and constants are
    // looked up as of then, also when the node sits in an included file.
    const uint64_t time = model.TimeAt(file, tree.Node(t.node).begin);
    // A constant reference is taken by its whole text, the other kinds by their name token.
    const std::string name =
        t.kind == CBLPARSE_NODE::CONSTANT_REF ? Folded(tree, t.node) : NameOf(tree, t.node);
    std::string text;
    switch (t.kind) {
        case CBLPARSE_NODE::CALL: {
            const ModelName* d = model.Declaration(name, time);
            text = d ? Code(Folded(a.result.files[d->file].tree, d->node)) +
                           Where(model, *d, "Declared")
                     : "`" + name + "`: no declaration of this keyword is known here";
            break;
        }
        case CBLPARSE_NODE::CONSTANT_REF: {
            const ModelName* c = model.Constant(name, time);
            text = c ? Code(Folded(a.result.files[c->file].tree, c->node)) +
                           Where(model, *c, "Defined")
                     : "`" + name + "`: no constant of this name is known here";
            break;
        }
        case CBLPARSE_NODE::VARIABLE_REF: {
            const std::string written = VariableText(tree, t.node);
            // Splits the reference for the settings: "%pos.x" gives the base "pos" and the member
            // 'x'. Without a dot, or with nothing after it, the member is 0.
            std::string base = written.substr(written.rfind('%') + 1);
            const std::size_t dot = base.find('.');
            const char member =
                dot == std::string::npos || dot + 1 >= base.size() ? 0 : base.back();
            base = base.substr(0, dot);
            const CBLPARSE_TYPE type = tree.Node(t.node).type;
            // The type the tree gives the reference is part of the lookup, beside the name and the
            // member.
            const SettingVariable* v = settings.Find(base, member, type);
            text = "`" + written + "`: " +
                   (v ? std::string(ShownTypeName(v->type)) + " = " + v->shown
                      : "not set in the settings");
            break;
        }
        case CBLPARSE_NODE::INCLUDE:
        case CBLPARSE_NODE::INCLUDE_IF: {
            const uint32_t child = model.Included(file, t.node);
            if (child == kNoSyntaxIndex) {
                text = "no file is included here";
                const CBLPARSE_SYNTAX_NODE& node = tree.Node(t.node);
                // The analysis lists its missing includes by file and offset, so this include's
                // entry is the one that begins within the node. Without such an entry the general
                // message above stays.
                for (const CBLPARSE_MISSING_INCLUDE& m : a.result.missing) {
                    if (m.file != file || m.begin < node.begin || m.begin > node.end) continue;
                    const std::string path = DiskPathOf(settings, m.path);
                    // `unread` holds a reason for each key: a text says why the file was not read,
                    // while an empty one, like no entry at all here, is shown as a file that does
                    // not exist.
                    const auto unread = a.unread.find(m.path);
                    text = unread != a.unread.end() && !unread->second.empty()
                               ? "`" + m.path + "` is not read: " + unread->second
                               : "no file `" + m.path + "` exists (looked for `" +
                                     (path.empty() ? m.path : path) + "`)";
                }
                break;
            }
            const std::string key = a.file_keys[child];
            const std::string path = DiskPathOf(settings, key);
            const std::string shown = path.empty() ? key : path;
            // Here a missing entry means the opposite of the case above: the include has a child
            // file, and no entry in `unread` says that its text was read.
            const auto unread = a.unread.find(key);
            if (unread == a.unread.end()) {
                text = "includes `" + shown + "`";
            } else if (unread->second.empty()) {
                text = "no file `" + key + "` exists (looked for `" + shown + "`)";
            } else {
                text = "`" + shown + "` is not read: " + unread->second;
            }
            break;
        }
        default:  // a declaration's or a constant's own name
            text = Code(Folded(tree, t.node));
            break;
    }
    return FeatureHover{text, t.range};
}

std::optional<FeaturePlace> DefinitionAt(const ScriptModel& model, uint32_t file,
                                         CBLPARSE_TEXT_POSITION at) {
    const auto& a = model.analysis();
    if (file >= a.result.files.size()) return std::nullopt;
    const CBLPARSE_SYNTAX_TREE& tree = a.result.files[file].tree;
    const Target t = TargetAt(tree, at);
    if (t.node == kNoSyntaxIndex) return std::nullopt;
    const uint64_t time = model.TimeAt(file, tree.Node(t.node).begin);
    const ModelName* found = nullptr;
    // Only a call or a constant reference has a definition to go to. On a declaration, a
    // constant's own name or a variable `found` stays null and the function ends with nothing.
    if (t.kind == CBLPARSE_NODE::CALL) found = model.Declaration(NameOf(tree, t.node), time);
    if (t.kind == CBLPARSE_NODE::CONSTANT_REF) found = model.Constant(Folded(tree, t.node), time);
    if (found) {
        // The definition may stand in another file of the analysis, so its range must come from
        // that file's tree and not from the cursor's.
        const CBLPARSE_SYNTAX_TREE& home = a.result.files[found->file].tree;
        const uint32_t token = NameToken(home, found->node);
        if (token == kNoSyntaxIndex) return std::nullopt;
        return FeaturePlace{a.file_keys[found->file], TokenRange(home, token)};
    }
    if (t.kind == CBLPARSE_NODE::INCLUDE || t.kind == CBLPARSE_NODE::INCLUDE_IF) {
        const uint32_t child = model.Included(file, t.node);
        // A child that is listed as unread, for whatever reason, gives no place to go to.
        if (child == kNoSyntaxIndex || a.unread.count(a.file_keys[child])) return std::nullopt;
        // An include names a file and no place in it, so the range is left at its default.
        return FeaturePlace{a.file_keys[child], {}};
    }
    return std::nullopt;
}
