// completion.cpp - the context before the cursor, and what fits there.
#include "lsp/features/completion.h"

#include <set>

#include "lsp/workspace/file_uri.h"

namespace {

// Answers completion and signature requests by reading tokens backwards from the cursor instead of
// relying on the syntax node there. CompletionAt finds the token that ends at the cursor, splits
// off the part typed so far, and picks the candidates from the mark before it or from the bracket
// around it. AroundCursor supplies that bracket, its name and the number of commas passed, which
// both entry points use as the index of the current parameter. The script model then resolves the
// name as known at that place, and Add filters and records each candidate. A default Around means
// that no bracket was found.
bool IsPunct(const CBLPARSE_SYNTAX_TREE& tree, uint32_t token, wchar16 c) {
    const CBLPARSE_SYNTAX_TOKEN& t = tree.Tokens()[token];
    return t.kind == CBLPARSE_TOKEN::PUNCT && tree.Text()[t.begin] == c;
}

// The significant token before `token`, or kNoSyntaxIndex.
uint32_t Before(const CBLPARSE_SYNTAX_TREE& tree, uint32_t token) {
    while (token > 0) {
        --token;
        if (!IsTriviaToken(tree.Tokens()[token].kind)) return token;
    }
    return kNoSyntaxIndex;
}

// The open bracket of the call, declaration, constant or directive the
// cursor stands in, found backwards over balanced brackets; kNoSyntaxIndex
// when a statement boundary comes first. `commas` counts the values before.
struct Around {
    uint32_t open = kNoSyntaxIndex;
    uint32_t name = kNoSyntaxIndex;  // the word before it
    // Whether `!` or `$` stands before the name, blanks and comments aside. With neither, the
    // bracket is taken for a call's.
    bool bang = false, dollar = false;
    uint32_t commas = 0;
};

// Scans from first_before itself down to token 0, so callers must pass a real index. In `foo([1,
// 2], ` the last comma counts, `]` raises the depth so that the vector's comma does not, `[`
// lowers it again, and `(` ends the scan with commas at 1.
Around AroundCursor(const CBLPARSE_SYNTAX_TREE& tree, uint32_t first_before) {
    Around a;
    int depth = 0;
    for (uint32_t t = first_before + 1; t-- > 0;) {
        const CBLPARSE_SYNTAX_TOKEN& token = tree.Tokens()[t];
        if (token.kind != CBLPARSE_TOKEN::PUNCT) continue;
        const wchar16 c = tree.Text()[token.begin];
        if (c == ')' || c == ']') {
            ++depth;
        } else if (c == '[') {
            if (depth > 0) --depth;
        } else if (c == '(') {
            // This bracket matches a `)` already passed, so it belongs to something closed before
            // the cursor.
            if (depth > 0) {
                --depth;
                continue;
            }
            a.open = t;
            a.name = Before(tree, t);
            if (a.name != kNoSyntaxIndex && tree.Tokens()[a.name].kind == CBLPARSE_TOKEN::WORD) {
                const uint32_t mark = Before(tree, a.name);
                a.bang = mark != kNoSyntaxIndex && IsPunct(tree, mark, '!');
                a.dollar = mark != kNoSyntaxIndex && IsPunct(tree, mark, '$');
            } else {
                // The bracket stays recorded but has no word to look up. Callers test name before
                // they use it.
                a.name = kNoSyntaxIndex;
            }
            return a;
        } else if (c == ',' && depth == 0) {
            ++a.commas;
        } else if (depth == 0 && (c == '{' || c == '}' || c == ';')) {
            // A brace or semicolon outside closed brackets means the cursor is in no list, and the
            // commas counted so far are dropped with the result.
            return Around{};
        }
    }
    return Around{};
}

std::string Word(const CBLPARSE_SYNTAX_TREE& tree, uint32_t token) {
    return tree.Utf8(tree.Tokens()[token].begin, tree.Tokens()[token].end);
}

// An empty typed text matches each label, so a bare cursor lists all candidates.
bool StartsNoCase(const std::string& label, const std::string& typed) {
    return Lower(label).rfind(Lower(typed), 0) == 0;
}

void Add(std::vector<FeatureCompletion>* out, const std::string& typed, std::string label,
         CompletionKind kind, std::string detail) {
    if (!StartsNoCase(label, typed)) return;
    // The client matches the word as typed: the label's rest follows it.
    std::string filter = typed + label.substr(std::min(typed.size(), label.size()));
    // The filter is put together before this line because the label is moved away here. With "FO"
    // typed, `foo_bar` gets the filter "FOo_bar".
    out->push_back({std::move(label), kind, std::move(detail), std::move(filter)});
}

// The types a declaration expects, from its slots.
std::vector<CBLPARSE_TYPE> SlotTypes(const CBLPARSE_SYNTAX_TREE& tree, uint32_t declaration) {
    std::vector<CBLPARSE_TYPE> types;
    for (uint32_t c = tree.Node(declaration).first_child; c != kNoSyntaxIndex;
         c = tree.Node(c).next_sibling) {
        if (tree.Node(c).kind == CBLPARSE_NODE::TYPE_SLOT) types.push_back(tree.Node(c).type);
    }
    return types;
}

std::vector<std::string> Slots(const CBLPARSE_SYNTAX_TREE& tree, uint32_t declaration) {
    std::vector<std::string> slots;
    for (uint32_t c = tree.Node(declaration).first_child; c != kNoSyntaxIndex;
         c = tree.Node(c).next_sibling) {
        if (tree.Node(c).kind == CBLPARSE_NODE::TYPE_SLOT) slots.push_back(Folded(tree, c));
    }
    return slots;
}

// Whether a constant's value was read as `type` (its value node says).
bool ValueOfType(const CBLPARSE_SYNTAX_TREE& tree, uint32_t constant, CBLPARSE_TYPE type) {
    // The first child of a value kind decides; other children are passed over. A constant without
    // such a child fits no type.
    for (uint32_t c = tree.Node(constant).first_child; c != kNoSyntaxIndex;
         c = tree.Node(c).next_sibling) {
        const CBLPARSE_NODE kind = tree.Node(c).kind;
        if (kind == CBLPARSE_NODE::LITERAL || kind == CBLPARSE_NODE::VECTOR ||
            kind == CBLPARSE_NODE::CONSTANT_REF || kind == CBLPARSE_NODE::VARIABLE_REF) {
            return tree.Node(c).type == type;
        }
    }
    return false;
}

// The letters of every type, and "n": an int's other letter.
std::vector<std::string> TypeLetters() {
    std::vector<std::string> out{"n"};
    for (const CBLPARSE_TYPE type : {INT, FLOAT, STRING, VEC3, VEC4}) {
        out.emplace_back(ScriptTypeLetters(type));
    }
    return out;
}

}  // namespace

// The checks run from the narrowest context to the widest: comment, string, the mark before the
// word, the enclosing bracket, then a plain statement. Most branches return even with nothing
// found, so that names which do not fit there are not offered by a later one.
std::vector<FeatureCompletion> CompletionAt(const ScriptModel& model, uint32_t file,
                                            CBLPARSE_TEXT_POSITION at, const Settings& settings,
                                            const std::vector<std::string>& known_keys) {
    std::vector<FeatureCompletion> out;
    const auto& a = model.analysis();
    if (file >= a.result.files.size()) return out;
    const CBLPARSE_SYNTAX_TREE& tree = a.result.files[file].tree;
    const uint32_t offset = tree.OffsetOf(at);
    if (tree.Tokens().empty()) return out;
    // The token the cursor ends (or stands in).
    uint32_t token = offset > 0 ? tree.TokenAt(offset - 1) : kNoSyntaxIndex;
    // Folds an index past the last token into kNoSyntaxIndex, so the code below has a single case
    // to test.
    if (token != kNoSyntaxIndex && token >= tree.Tokens().size()) token = kNoSyntaxIndex;
    std::string typed;
    const CBLPARSE_TOKEN kind =
        token == kNoSyntaxIndex ? CBLPARSE_TOKEN::BLANK : tree.Tokens()[token].kind;
    if (kind == CBLPARSE_TOKEN::LINE_COMMENT || kind == CBLPARSE_TOKEN::BLOCK_COMMENT) return out;
    if (kind == CBLPARSE_TOKEN::STRING) {
        // Inside an include's name: the files the workspace knows.
        if (tree.Tokens()[token].end == offset && tree.Text()[offset - 1] == '"' &&
            offset - 1 > tree.Tokens()[token].begin) {
            return out;  // after the closing quote
        }
        // Starts before the string itself; the test for 0 keeps the unsigned index from wrapping.
        const Around around = AroundCursor(tree, token == 0 ? 0 : token - 1);
        // The prefix test accepts the conditional includes as well as the plain one.
        if (around.name == kNoSyntaxIndex || !around.bang ||
            Lower(Word(tree, around.name)).rfind("include", 0) != 0) {
            return out;
        }
        // Skips the opening quote and stops at the cursor, so the rest of an existing name does
        // not narrow the list.
        typed = tree.Utf8(tree.Tokens()[token].begin + 1, offset);
        const std::string& here = a.file_keys[file];
        // For a file at the root rfind gives npos, and adding 1 wraps to 0, which leaves an empty
        // folder that every key starts with.
        const std::string folder = here.substr(0, here.rfind('/') + 1);
        for (const std::string& key : known_keys) {
            if (key == here || !IsRootKey(key) || key[0] == '~') continue;
            std::string name;
            if (key.find('/') == std::string::npos) {
                name = key;
            } else if (key.rfind(folder, 0) == 0) {
                // A name with a separator resolves in the including file's
                // folder (from the root for a file there).
                name = key.substr(folder.size());
                // From `a/main`, the key `a/util` becomes `./util`, while `a/sub/util` becomes
                // `sub/util`. The `./` keeps it apart from a bare name, which stands for a file at
                // the root.
                if (name.find('/') == std::string::npos) name = "./" + name;
            } else {
                continue;
            }
            Add(&out, typed, name, CompletionKind::kFile, key);
        }
        return out;
    }
    uint32_t last = token;  // the last significant token before the word typed
    if (kind == CBLPARSE_TOKEN::WORD || kind == CBLPARSE_TOKEN::NUMBER) {
        typed = tree.Utf8(tree.Tokens()[token].begin, offset);
        // The word being typed is not its own context, so the search for a mark starts before it.
        // After punctuation, last stays the token itself.
        last = Before(tree, token);
    } else if (token != kNoSyntaxIndex && IsTriviaToken(kind)) {
        last = Before(tree, token);
    }
    const bool after_bang = last != kNoSyntaxIndex && IsPunct(tree, last, '!');
    const bool after_percent = last != kNoSyntaxIndex && IsPunct(tree, last, '%');
    const bool after_dollar = last != kNoSyntaxIndex && IsPunct(tree, last, '$');
    if (after_bang) {
        for (const char* d : {"include", "include_if_int", "include_if_float"}) {
            Add(&out, typed, d, CompletionKind::kKeyword, "directive");
        }
        return out;
    }
    // A name after `$` is one the user is making up, so there is nothing to suggest.
    if (after_dollar) return out;
    const Around around = last == kNoSyntaxIndex ? Around{} : AroundCursor(tree, last);
    if (around.open != kNoSyntaxIndex && around.name != kNoSyntaxIndex) {
        const std::string name = Word(tree, around.name);
        const std::string lower = Lower(name);
        if (around.bang && (lower == "include_if_int" || lower == "include_if_float")) {
            // Inside a condition only variables of the matching type are offered, and only once
            // `%` is there.
            if (!after_percent) return out;
            const CBLPARSE_TYPE want = lower == "include_if_int" ? INT : FLOAT;
            for (const SettingVariable& v : settings.variables) {
                if (v.type != want) continue;
                Add(&out, typed, v.name, CompletionKind::kVariable,
                    std::string(ShownTypeName(v.type)) + " = " + v.shown);
            }
            return out;
        }
        // A declaration takes type letters in each place, a constant only before its first comma.
        // The include directives are kept out by the prefix test.
        if ((around.bang && lower.rfind("include", 0) != 0) ||
            (around.dollar && around.commas == 0)) {
            for (const std::string& letters : TypeLetters()) {
                Add(&out, typed, letters, CompletionKind::kTypeParameter, "type");
            }
            return out;
        }
        // What remains is a constant's value or an include outside its string.
        if (around.bang || around.dollar) return out;
        // A value of a call: what its declaration expects there.
        const uint64_t time = model.TimeAt(file, tree.Tokens()[around.name].begin);
        const ModelName* d = model.Declaration(name, time);
        if (!d) return out;
        const std::vector<CBLPARSE_TYPE> types = SlotTypes(a.result.files[d->file].tree, d->node);
        // More values than the declaration has slots: nothing is expected there, and the index
        // below would run past the end.
        if (around.commas >= types.size()) return out;
        const CBLPARSE_TYPE want = types[around.commas];
        if (!after_percent) {
            for (const ModelName* c : model.Constants(model.TimeAt(file, offset))) {
                const CBLPARSE_SYNTAX_TREE& home = a.result.files[c->file].tree;
                // The constant may be defined in another file, and its node index is valid only in
                // that file's tree.
                if (!ValueOfType(home, c->node, want)) continue;
                Add(&out, typed, c->name, CompletionKind::kConstant, Folded(home, c->node));
            }
        }
        std::set<std::string> seen;
        for (const SettingVariable& v : settings.variables) {
            if (v.type != want) continue;
            const std::string base = v.name.substr(0, v.name.find('.'));
            // Members of one variable collapse into one entry: `pos.x` and `pos.y` both give
            // `pos`. The type is tested first, so a member of another type does not use up the
            // name.
            if (!seen.insert(base).second) continue;
            Add(&out, typed, after_percent ? base : "%" + base, CompletionKind::kVariable,
                std::string(ShownTypeName(v.type)) + " = " + v.shown);
        }
        return out;
    }
    if (after_percent) return out;
    // Outside a named bracket a statement is expected, so the declared keywords known at the
    // cursor are offered with their declarations as detail.
    for (const ModelName* d : model.Declarations(model.TimeAt(file, offset))) {
        Add(&out, typed, d->name, CompletionKind::kFunction,
            Folded(a.result.files[d->file].tree, d->node));
    }
    return out;
}

// Shows the declaration of the call around the cursor. The scan includes the token just before the
// cursor, so the help appears as soon as `(` is typed and goes away after the matching `)`.
std::optional<FeatureSignature> SignatureAt(const ScriptModel& model, uint32_t file,
                                            CBLPARSE_TEXT_POSITION at) {
    const auto& a = model.analysis();
    if (file >= a.result.files.size()) return std::nullopt;
    const CBLPARSE_SYNTAX_TREE& tree = a.result.files[file].tree;
    const uint32_t offset = tree.OffsetOf(at);
    if (offset == 0 || tree.Tokens().empty()) return std::nullopt;
    const uint32_t token = tree.TokenAt(offset - 1);
    if (token >= tree.Tokens().size()) return std::nullopt;
    const CBLPARSE_TOKEN kind = tree.Tokens()[token].kind;
    // A string that ends exactly at the cursor is complete and counts as a value; inside one, or
    // in a comment, there is no help.
    if (kind == CBLPARSE_TOKEN::LINE_COMMENT || kind == CBLPARSE_TOKEN::BLOCK_COMMENT ||
        (kind == CBLPARSE_TOKEN::STRING && tree.Tokens()[token].end > offset)) {
        return std::nullopt;
    }
    const Around around = AroundCursor(tree, token);
    if (around.name == kNoSyntaxIndex || around.bang || around.dollar) return std::nullopt;
    const std::string name = Word(tree, around.name);
    const ModelName* d =
        model.Declaration(name, model.TimeAt(file, tree.Tokens()[around.name].begin));
    if (!d) return std::nullopt;
    const CBLPARSE_SYNTAX_TREE& home = a.result.files[d->file].tree;
    FeatureSignature s;
    s.label = d->name + "(";
    for (const std::string& slot : Slots(home, d->node)) {
        if (!s.parameters.empty()) s.label += ", ";
        // Each parameter is kept as a range of byte offsets into the label. For `foo(i x, f y)`
        // the slots become 4 to 7 and 9 to 12, with the separator outside both.
        const uint32_t begin = uint32_t(s.label.size());
        s.label += slot;
        s.parameters.push_back({begin, uint32_t(s.label.size())});
    }
    s.label += ")";
    const uint32_t line = home.PositionOf(home.Node(d->node).begin).line + 1;
    s.documentation = "```cbl\n" + Folded(home, d->node) + "\n```\n\nDeclared in `" +
                      a.file_keys[d->file] + "`, line " + std::to_string(line);
    // Not limited to the parameters: with too many values typed, the index lies past the last one.
    s.active = around.commas;
    return s;
}
