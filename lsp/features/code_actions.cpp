// code_actions.cpp - nearest names and declarations from a call's values.
#include "lsp/features/code_actions.h"

#include <algorithm>

namespace {

// Offers quick fixes for calls and constant references whose name the script model does not know
// at their place. QuickFixesAt walks the syntax nodes, ranks the names known there by NameDistance
// and turns the nearest into replacement edits. For a call it also types the values from their
// tokens and builds a declaration, which needs each value typed and the bracket closed. Lookups
// take a time from the model, so a name declared only later does not count as known. The functions
// share no state: they read the model and return edits without applying them.
constexpr std::size_t kMaxNearest = 3;

// The limit grows with the name: 4 letters allow 1 edit, 7 allow 2, and 9 or more allow 3. The
// lower bound of 1 lets a name of one or two letters, where the division gives 0, still find a
// neighbour.
std::size_t MostEdits(const std::string& name) {
    return std::min<std::size_t>(3, std::max<std::size_t>(1, name.size() / 3));
}

// The type letters of a constant's definition, or "".
std::string ConstantLetters(const CBLPARSE_SYNTAX_TREE& tree, uint32_t node) {
    const CBLPARSE_SYNTAX_NODE& n = tree.Node(node);
    const uint32_t name = NameToken(tree, node);
    if (name == kNoSyntaxIndex) return "";
    // The first word after the name decides, whatever punctuation stands between. `n` is folded
    // into `i`, so both spellings of an int give one letter; any other word yields "" and leaves
    // the value untyped.
    for (uint32_t t = name + 1; t < n.end_token; ++t) {
        const CBLPARSE_SYNTAX_TOKEN& token = tree.Tokens()[t];
        if (token.kind != CBLPARSE_TOKEN::WORD) continue;
        const std::string word = Lower(tree.Utf8(token.begin, token.end));
        if (word == "v3" || word == "v4") return word;
        if (word == "i" || word == "n") return "i";
        if (word == "f" || word == "s") return word;
        return "";
    }
    return "";
}

bool IsPunct(const CBLPARSE_SYNTAX_TREE& tree, const CBLPARSE_SYNTAX_TOKEN& t, char c) {
    return t.kind == CBLPARSE_TOKEN::PUNCT && tree.Text()[t.begin] == wchar16(c);
}

// The type letters of one value as written (its tokens without trivia), or
// "".
std::string ValueLetters(const ScriptModel& model, uint32_t file, uint64_t time,
                         const std::vector<CBLPARSE_SYNTAX_TOKEN>& value) {
    const CBLPARSE_SYNTAX_TREE& tree = model.analysis().result.files[file].tree;
    auto text = [&](std::size_t k) { return tree.Utf8(value[k].begin, value[k].end); };
    auto is_number = [&](std::size_t k) {
        return k < value.size() && value[k].kind == CBLPARSE_TOKEN::NUMBER;
    };
    if (value.size() == 1 && value[0].kind == CBLPARSE_TOKEN::STRING) return "s";
    // A minus is a token of its own, so `-2.5` is two tokens: sign is 1, the number is looked for
    // at index 1, and its point makes it "f". A lone `-` fails the size test and goes on to "".
    const std::size_t sign = !value.empty() && IsPunct(tree, value[0], '-') ? 1 : 0;
    if (value.size() == sign + 1 && is_number(sign)) {
        return text(sign).find('.') == std::string::npos ? "i" : "f";
    }
    if (value.size() == 1 && value[0].kind == CBLPARSE_TOKEN::WORD) {
        const ModelName* c = model.Constant(text(0), time);
        return c ? ConstantLetters(model.analysis().result.files[c->file].tree, c->node) : "";
    }
    if (value.size() >= 2 && IsPunct(tree, value[0], '%') &&
        value[1].kind == CBLPARSE_TOKEN::WORD) {
        return value.size() == 2 ? "i" : "f";  // a member: a float's
    }
    if (value.size() >= 2 && IsPunct(tree, value[0], '[') && IsPunct(tree, value.back(), ']')) {
        std::size_t numbers = 0, k = 1;
        // Each round takes an optional minus, a number and a following comma, stopping before the
        // closing bracket. `[1, 2, 3]` has seven tokens: k goes 1, 3, 5 and numbers ends at 3,
        // giving "v3". Names or variables inside a vector make it untyped.
        while (k + 1 < value.size()) {
            if (IsPunct(tree, value[k], '-')) ++k;
            if (!is_number(k)) return "";
            ++numbers;
            ++k;
            if (k + 1 < value.size() && !IsPunct(tree, value[k++], ',')) return "";
        }
        return numbers == 3 ? "v3" : numbers == 4 ? "v4" : "";
    }
    return "";
}

// The type letters of a call's values as written after its name, "" when
// one cannot be typed; false when the list does not close.
bool CallLetters(const ScriptModel& model, uint32_t file, uint32_t call, std::string* letters) {
    const CBLPARSE_SYNTAX_TREE& tree = model.analysis().result.files[file].tree;
    const auto& tokens = tree.Tokens();
    const uint64_t time = model.TimeAt(file, tree.Node(call).begin);
    // Relies on the caller having checked that the call has a name token. Blanks and comments may
    // stand between the name and its bracket.
    std::size_t t = NameToken(tree, call) + 1;
    while (t < tokens.size() && IsTriviaToken(tokens[t].kind)) ++t;
    if (t >= tokens.size() || !IsPunct(tree, tokens[t], '(')) return false;
    std::vector<CBLPARSE_SYNTAX_TOKEN> value;
    int depth = 0;
    letters->clear();
    for (++t; t < tokens.size(); ++t) {
        const CBLPARSE_SYNTAX_TOKEN& token = tokens[t];
        if (IsTriviaToken(token.kind)) continue;
        // Depth counts square brackets only, so a vector's commas stay inside its value and just
        // those at depth 0 separate values.
        const bool close = depth == 0 && IsPunct(tree, token, ')');
        if (close || (depth == 0 && IsPunct(tree, token, ','))) {
            // `foo()` succeeds with empty letters. In `foo(1,)` letters already holds "i", so the
            // empty last value goes to ValueLetters, gets no type and fails the call.
            if (value.empty() && close && letters->empty()) return true;  // no values
            const std::string l = ValueLetters(model, file, time, value);
            if (l.empty()) return false;
            *letters += (letters->empty() ? "" : ", ") + l;
            if (close) return true;
            value.clear();
            continue;
        }
        if (IsPunct(tree, token, '[')) ++depth;
        if (IsPunct(tree, token, ']')) --depth;
        // Nested parentheses, braces, a semicolon or a stray `]` give up, so a call left open does
        // not take the statements after it as values.
        if (IsPunct(tree, token, '(') || IsPunct(tree, token, ')') || depth < 0 ||
            IsPunct(tree, token, '{') || IsPunct(tree, token, '}') || IsPunct(tree, token, ';')) {
            return false;
        }
        value.push_back(token);
    }
    return false;
}

// Where a new declaration goes for a call: after the document's last
// declaration known there, or on the line before the call's.
FeatureEdit DeclarationEdit(const ScriptModel& model, uint32_t file, uint32_t call,
                            const std::string& declaration) {
    const auto& a = model.analysis();
    const CBLPARSE_SYNTAX_TREE& tree = a.result.files[file].tree;
    const uint64_t time = model.TimeAt(file, tree.Node(call).begin);
    const ModelName* last = nullptr;
    // The model also lists declarations of other files, hence the file test. Those that end after
    // the call begins are passed over, and of the rest the one furthest down the text wins.
    for (const ModelName* d : model.Declarations(time)) {
        if (d->file == file && tree.Node(d->node).end <= tree.Node(call).begin &&
            (!last || tree.Node(d->node).begin > tree.Node(last->node).begin)) {
            last = d;
        }
    }
    auto indent_of = [&](uint32_t line) {
        std::string out;
        for (uint32_t o = tree.LineStart(line); o < tree.LineEnd(line); ++o) {
            const wchar16 c = tree.Text()[o];
            if (c != ' ' && c != '\t') break;
            out += char(c);
        }
        return out;
    };
    if (last) {
        const CBLPARSE_TEXT_POSITION end = tree.PositionOf(tree.Node(last->node).end);
        // A declaration may span lines: the indent is copied from the line where it begins, while
        // the insertion goes to the end of the line where it ends, behind whatever else stands
        // there.
        const uint32_t line = tree.PositionOf(tree.Node(last->node).begin).line;
        const CBLPARSE_TEXT_POSITION eol = tree.PositionOf(tree.LineEnd(end.line));
        return {a.file_keys[file], {eol, eol}, "\n" + indent_of(line) + declaration};
    }
    const uint32_t line = tree.PositionOf(tree.Node(call).begin).line;
    // An empty range at column 0 inserts without replacing; the trailing line break pushes the
    // call's line down unchanged.
    const CBLPARSE_TEXT_POSITION start{line, 0};
    return {a.file_keys[file], {start, start}, indent_of(line) + declaration + "\n"};
}

}  // namespace

// Fills a table where d[i][j] is the distance between the first i letters of one name and the
// first j of the other. Row and column 0 are pure inserts or deletes, and the loops run upwards
// because each cell reads smaller indexes. Time and memory grow with the product of the lengths.
std::size_t NameDistance(const std::string& a_in, const std::string& b_in) {
    const std::string a = Lower(a_in), b = Lower(b_in);
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // A swap of neighbours costs 1 instead of two replacements: for "ab" and "ba" the step
            // above gives 2, and this one lowers it to d[0][0] + 1 = 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[n][m];
}

std::vector<FeatureCodeAction> QuickFixesAt(const ScriptModel& model, uint32_t file,
                                            CBLPARSE_TEXT_RANGE range) {
    std::vector<FeatureCodeAction> out;
    const auto& a = model.analysis();
    if (file >= a.result.files.size()) return out;
    const CBLPARSE_SYNTAX_TREE& tree = a.result.files[file].tree;
    const auto [from, to] = OrderedOffsets(tree, range);
    for (uint32_t i = 1; i < tree.Nodes().size(); ++i) {
        const CBLPARSE_SYNTAX_NODE& n = tree.Node(i);
        const bool call = n.kind == CBLPARSE_NODE::CALL;
        if (!call && n.kind != CBLPARSE_NODE::CONSTANT_REF) continue;
        const uint32_t token = NameToken(tree, i);
        if (token == kNoSyntaxIndex) continue;
        const CBLPARSE_SYNTAX_TOKEN& t = tree.Tokens()[token];
        // Only the name token counts, not the whole call. Both ends are inclusive, so an empty
        // range right behind the name still touches it.
        if (t.end < from || t.begin > to) continue;
        const std::string name = NameOf(tree, i);
        const uint64_t time = model.TimeAt(file, n.begin);
        if (call ? model.Declaration(name, time) != nullptr
                 : model.Constant(name, time) != nullptr) {
            continue;
        }
        // The nearest names known here.
        std::vector<std::pair<std::size_t, std::string>> near;
        for (const ModelName* m : call ? model.Declarations(time) : model.Constants(time)) {
            const std::size_t d = NameDistance(name, m->name);
            if (d <= MostEdits(name)) near.push_back({d, m->name});
        }
        // Pairs sort by distance and then by name, which keeps the order stable among equals.
        // Sorting has to come before the cut to kMaxNearest, or nearer names could be dropped.
        std::sort(near.begin(), near.end());
        if (near.size() > kMaxNearest) near.resize(kMaxNearest);
        for (std::size_t k = 0; k < near.size(); ++k) {
            // The first fix is preferred only when it is strictly nearest: distances 1 and 2 mark
            // it, 1 and 1 mark none. near[1] is read only when there is more than one entry.
            out.push_back({"Change to `" + near[k].second + "`",
                           {{a.file_keys[file], TokenRange(tree, token), near[k].second}},
                           k == 0 && (near.size() == 1 || near[1].first > near[0].first)});
        }
        if (!call) continue;
        std::string letters;
        if (!CallLetters(model, file, i, &letters)) continue;
        // For an unknown `foo(1, 2.5)` the letters are "i, f" and the text becomes `!foo(i, f)`,
        // with the name spelled as in the call.
        const std::string declaration = "!" + name + "(" + letters + ")";
        out.push_back({"Declare `" + declaration + "`",
                       {DeclarationEdit(model, file, i, declaration)},
                       false});
    }
    return out;
}
