// text_index.cpp - the tolerant index of one script text.
#include "tools/lsp/text_index.h"

#include <cctype>
#include <iterator>

#include "language/lexical.h"
#include "tools/lsp/lsp_limits.h"

namespace {

bool IsWordByte(char c) {
    return IsWordChar(static_cast<unsigned char>(c));
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast keeps bytes from 0x80 up from becoming negative where char is signed, which
    // std::tolower does not allow.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Folds every run of blanks and line breaks into one blank.
std::string FoldBlanks(std::string_view s) {
    std::string out;
    bool blank = false;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            blank = true;
            continue;
        }
        // The blank is written only once another character follows, so leading and trailing runs
        // vanish: "  v3   position " becomes "v3 position".
        if (blank && !out.empty()) out.push_back(' ');
        blank = false;
        out.push_back(c);
    }
    return out;
}

// Judges by the first character alone, plus the digit after a "v", so a whole slot can be passed:
// "v3 position" gives kVec3 and "f" gives kFloat. A "v" without 3 or 4 stays unknown.
ValueType TypeOfLetters(std::string_view s) {
    if (s.empty()) return ValueType::kUnknown;
    switch (s[0]) {
        case 'i':
        case 'I':
        case 'n':
        case 'N':
            return ValueType::kInt;
        case 'f':
        case 'F':
            return ValueType::kFloat;
        case 's':
        case 'S':
            return ValueType::kString;
        case 'v':
        case 'V':
            if (s.size() > 1 && s[1] == '3') return ValueType::kVec3;
            if (s.size() > 1 && s[1] == '4') return ValueType::kVec4;
            return ValueType::kUnknown;
        default:
            return ValueType::kUnknown;
    }
}

// Reads one script text from the start to the end, statement by statement.
class Scanner {
public:
    Scanner(std::string_view text, bool with_calls) : t_(text), with_calls_(with_calls) {
        index_.size = uint32_t(text.size());
        index_.with_calls = with_calls;
    }

    TextIndex Run();

private:
    bool AtEnd() const { return p_ >= t_.size(); }
    char Peek(std::size_t ahead = 0) const {
        // Past the end this gives '\0', so callers can compare the next characters without testing
        // bounds first. Whether the text is over is for AtEnd to say.
        return p_ + ahead < t_.size() ? t_[p_ + ahead] : '\0';
    }
    void SkipBlanks();
    // Past a string starting at `p_` (its '"'); false when it never closes.
    bool SkipString();
    std::string_view Word();
    std::string UnescapedString(Span span) const;
    // From an opening bracket at p_ - 1 to its ')' at depth 0; the ends of the
    // values and commas between. Stops (unclosed) at a '{', a '}' or a line
    // that starts a directive, a constant or a keyword call.
    bool ReadArgs(Span* inside, std::vector<Span>* values, std::vector<uint32_t>* commas);
    Span Trimmed(uint32_t begin, uint32_t end) const;
    void NamesIn(Span value, int call, int value_index);

    void Directive(uint32_t bang);
    void Constant(uint32_t dollar);
    void Call();
    void CloseBlock(uint32_t at);

    std::string_view t_;
    bool with_calls_;
    std::size_t p_ = 0;
    TextIndex index_;
    // The two indices are the list sizes when the block opened, so CloseBlock visits only the
    // entries added since. `call` is the block's entry in the calls, or -1 when calls are not
    // indexed.
    struct OpenBlock {
        int call;
        std::size_t first_declaration;
        std::size_t first_include;
    };
    std::vector<OpenBlock> blocks_;
    int flat_depth_ = 0;  // '{' beyond the tracked depth
};

void Scanner::SkipBlanks() {
    while (!AtEnd()) {
        const char c = Peek();
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++p_;
        } else if (c == '/' && Peek(1) == '/') {
            while (!AtEnd() && Peek() != '\n') ++p_;
        } else if (c == '/' && Peek(1) == '*') {
            const std::size_t close = t_.find("*/", p_ + 2);
            p_ = close == std::string_view::npos ? t_.size() : close + 2;
        } else {
            return;
        }
    }
}

// A backslash takes the next character with it, so an escaped quote does not end the string. When
// no closing quote comes, `p_` is left at the end of the text.
bool Scanner::SkipString() {
    ++p_;
    while (!AtEnd()) {
        const char c = t_[p_++];
        if (c == '\\') {
            if (!AtEnd()) ++p_;
        } else if (c == '"') {
            return true;
        }
    }
    return false;
}

std::string_view Scanner::Word() {
    const std::size_t start = p_;
    while (!AtEnd() && IsWordByte(Peek())) ++p_;
    return t_.substr(start, p_ - start);
}

std::string Scanner::UnescapedString(Span span) const {
    std::string out;
    std::size_t i = span.begin + 1;
    // The span includes the quotes. The last one is dropped only if it is not also the first, so a
    // lone '"' gives an empty string.
    const std::size_t end =
        span.end > span.begin + 1 && t_[span.end - 1] == '"' ? span.end - 1 : span.end;
    while (i < end) {
        char c = t_[i++];
        if (c == '\\' && i < end) {
            c = t_[i++];
            if (c == 'n') c = '\n';
            if (c == 't') c = '\t';
        }
        out.push_back(c);
    }
    return out;
}

// Moves the ends inward without copying, so the result still holds offsets into the text. A range
// of nothing but blanks becomes an empty span at `end`.
Span Scanner::Trimmed(uint32_t begin, uint32_t end) const {
    while (begin < end && std::isspace(static_cast<unsigned char>(t_[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(t_[end - 1]))) --end;
    return {begin, end};
}

bool Scanner::ReadArgs(Span* inside, std::vector<Span>* values, std::vector<uint32_t>* commas) {
    const uint32_t start = uint32_t(p_);
    uint32_t value_start = start;
    // A comma inside square brackets belongs to its value, so "[1, 2], 3" is two values.
    int square = 0;
    bool line_start = false;
    while (!AtEnd()) {
        const char c = Peek();
        if (c == '\n') {
            line_start = true;
            ++p_;
            continue;
        }
        if (c == '/' && (Peek(1) == '/' || Peek(1) == '*')) {
            SkipBlanks();
            continue;
        }
        // The first character after the blanks of a later line decides whether the call was cut.
        // In "(1,\n  draw(2)" reading stops at "draw" and leaves `p_` there, so Run takes it up as
        // the next statement.
        if (line_start && c != ' ' && c != '\t' && c != '\r') {
            line_start = false;
            if (c == '!' || c == '$') break;
            // A line that starts a keyword call: no value holds one.
            std::size_t q = p_;
            while (q < t_.size() && IsWordByte(t_[q])) ++q;
            while (q < t_.size() && (t_[q] == ' ' || t_[q] == '\t')) ++q;
            if (q > p_ && q < t_.size() && t_[q] == '(' &&
                std::isalpha(static_cast<unsigned char>(c)))
                break;
        }
        if (c == '"') {
            SkipString();
            continue;
        }
        if (c == '{' || c == '}') break;
        if (c == '[') ++square;
        if (c == ']' && square > 0) --square;
        if (c == ',' && square == 0 && values) {
            values->push_back(Trimmed(value_start, uint32_t(p_)));
            commas->push_back(uint32_t(p_));
            value_start = uint32_t(p_ + 1);
        }
        if (c == ')') {
            const Span last = Trimmed(value_start, uint32_t(p_));
            // "()" gives no value, but once there is a comma the last value counts even when
            // empty: "(a,)" gives two. So with any comma there is one value more than commas.
            // `commas` may be null only when `values` is.
            if (values && (last.end > last.begin || !commas->empty())) values->push_back(last);
            *inside = {start, uint32_t(p_)};
            ++p_;
            return true;
        }
        ++p_;
    }
    // Cut: the values end before the blanks that lead to what stopped them.
    uint32_t end = uint32_t(p_);
    const Span last = Trimmed(value_start, end);
    if (values && (last.end > last.begin || !commas->empty())) values->push_back(last);
    while (end > start && std::isspace(static_cast<unsigned char>(t_[end - 1]))) --end;
    *inside = {start, std::max(end, start)};
    return false;
}

// Constant and variable names used in a value.
void Scanner::NamesIn(Span value, int call, int value_index) {
    std::size_t i = value.begin;
    while (i < value.end) {
        const char c = t_[i];
        if (c == '"') {
            ++i;
            while (i < value.end && t_[i] != '"') i += t_[i] == '\\' ? 2 : 1;
            ++i;
            continue;
        }
        // "%light.color" gives the name "light" and the member "color", with one span over both
        // and the '%'. The name keeps its case, unlike a constant's.
        if (c == '%') {
            std::size_t j = i + 1;
            while (j < value.end && IsWordByte(t_[j])) ++j;
            IndexedName name;
            name.kind = IndexedName::Kind::kVariable;
            name.name = std::string(t_.substr(i + 1, j - i - 1));
            if (j < value.end && t_[j] == '.') {
                std::size_t k = j + 1;
                while (k < value.end && IsWordByte(t_[k])) ++k;
                name.member = std::string(t_.substr(j + 1, k - j - 1));
                j = k;
            }
            name.span = {uint32_t(i), uint32_t(j)};
            name.call = call;
            name.value = value_index;
            index_.names.push_back(std::move(name));
            i = j;
            continue;
        }
        if (IsWordByte(c) || c == '.' || c == '-' || c == '+') {
            // A sign joins the word only at its start or behind an "e", so "1e-5" is read as one
            // piece. The first character is taken in every case, which keeps the outer loop
            // moving.
            std::size_t j = i;
            bool number = !std::isalpha(static_cast<unsigned char>(c)) && c != '_';
            while (j < value.end && (IsWordByte(t_[j]) || t_[j] == '.' ||
                                     ((t_[j] == '-' || t_[j] == '+') &&
                                      (j == i || t_[j - 1] == 'e' || t_[j - 1] == 'E')))) {
                ++j;
            }
            // A name may begin with a digit: only a word with a letter and no
            // number's marks is taken for a constant.
            const std::string_view word = t_.substr(i, j - i);
            bool has_letter = false, plain = true;
            for (char w : word) {
                if (std::isalpha(static_cast<unsigned char>(w)) || w == '_') has_letter = true;
                if (!IsWordByte(w)) plain = false;
            }
            if (plain && has_letter) {
                number = false;
                // 1e5 and the like are numbers.
                if (std::isdigit(static_cast<unsigned char>(word[0]))) {
                    // Among words that begin with a digit, only those made of digits and "e" count
                    // as numbers: "1e5" is one, while "2d" is recorded as a name.
                    bool exponent = true;
                    for (char w : word) {
                        if (!std::isdigit(static_cast<unsigned char>(w)) && w != 'e' && w != 'E')
                            exponent = false;
                    }
                    number = exponent;
                }
            } else {
                number = true;
            }
            if (!number) {
                IndexedName name;
                name.name = Lower(word);
                name.span = {uint32_t(i), uint32_t(j)};
                name.call = call;
                name.value = value_index;
                index_.names.push_back(std::move(name));
            }
            i = j;
            continue;
        }
        ++i;
    }
}

void Scanner::Directive(uint32_t bang) {
    ++p_;
    const uint32_t word_begin = uint32_t(p_);
    const std::string word = Lower(Word());
    const uint32_t word_end = uint32_t(p_);
    // A '!' with no word behind it leaves no entry; `p_` has already passed it, so the scan goes
    // on.
    if (word.empty()) return;
    SkipBlanks();
    Span inside;
    std::vector<Span> values;
    std::vector<uint32_t> commas;
    const bool has_args = Peek() == '(';
    bool closed = false;
    if (has_args) {
        ++p_;
        closed = ReadArgs(&inside, &values, &commas);
    }
    // The range ends behind the ')' when it was found, at the trimmed end of the values when the
    // call was cut, and at the word when there are no brackets.
    const Span whole{bang, uint32_t(has_args ? (closed ? p_ : inside.end) : word_end)};
    // Every scope first reaches to the end of the text; CloseBlock shortens it when the enclosing
    // block closes, and outside of blocks it stays so.
    const auto scope_end = uint32_t(t_.size());

    if (word == "include" || word == "include_if_int" || word == "include_if_float") {
        IndexedInclude inc;
        inc.kind = word == "include"          ? IndexedInclude::Kind::kPlain
                   : word == "include_if_int" ? IndexedInclude::Kind::kIfInt
                                              : IndexedInclude::Kind::kIfFloat;
        inc.whole = whole;
        inc.scope_end = scope_end;
        if (!values.empty()) {
            // The file name is the last value in each form, behind the condition in the
            // include_if_* ones. When it is empty, the form stays kMissing.
            const Span name = values.back();
            inc.name_span = name;
            if (name.end > name.begin) {
                if (t_[name.begin] == '"') {
                    inc.form = IndexedInclude::NameForm::kLiteral;
                    inc.name = UnescapedString(name);
                } else if (t_[name.begin] == '%') {
                    inc.form = IndexedInclude::NameForm::kVariable;
                    inc.name = std::string(t_.substr(name.begin + 1, name.end - name.begin - 1));
                } else {
                    inc.form = IndexedInclude::NameForm::kConstant;
                    inc.name = Lower(t_.substr(name.begin, name.end - name.begin));
                }
            }
            if (inc.kind != IndexedInclude::Kind::kPlain && values.size() >= 2) {
                const Span cond = values[0];
                const std::string_view text = t_.substr(cond.begin, cond.end - cond.begin);
                // The condition splits at its first operator character, and a following '=' joins
                // it: "count >= 2" gives left "count", op ">=" and right "2".
                const std::size_t at = text.find_first_of("=!<>");
                if (at != std::string_view::npos) {
                    std::size_t op_end = at + 1;
                    if (op_end < text.size() && text[op_end] == '=') ++op_end;
                    inc.left = FoldBlanks(text.substr(0, at));
                    inc.op = std::string(text.substr(at, op_end - at));
                    inc.right = FoldBlanks(text.substr(op_end));
                }
            }
            if (with_calls_) {
                for (std::size_t v = 0; v < values.size(); ++v) NamesIn(values[v], -1, -1);
            }
        }
        index_.includes.push_back(std::move(inc));
        return;
    }

    IndexedDeclaration decl;
    decl.name = word;
    decl.name_span = {word_begin, word_end};
    decl.whole = whole;
    decl.scope_end = scope_end;
    decl.written = FoldBlanks(t_.substr(whole.begin, whole.end - whole.begin));
    for (const Span& v : values) {
        const std::string slot = FoldBlanks(t_.substr(v.begin, v.end - v.begin));
        // An empty slot adds to neither list, so `slots` and `types` keep matching entry for
        // entry.
        if (slot.empty()) continue;
        decl.slots.push_back(slot);
        decl.types.push_back(TypeOfLetters(slot));
    }
    index_.declarations.push_back(std::move(decl));
}

void Scanner::Constant(uint32_t dollar) {
    ++p_;
    const uint32_t word_begin = uint32_t(p_);
    const std::string word = Lower(Word());
    const uint32_t word_end = uint32_t(p_);
    if (word.empty()) return;
    SkipBlanks();
    IndexedConstant constant;
    constant.name = word;
    constant.name_span = {word_begin, word_end};
    constant.whole = {dollar, word_end};
    if (Peek() == '(') {
        ++p_;
        Span inside;
        std::vector<Span> values;
        std::vector<uint32_t> commas;
        const bool closed = ReadArgs(&inside, &values, &commas);
        constant.whole.end = uint32_t(closed ? p_ : inside.end);
        if (!values.empty()) {
            constant.type =
                TypeOfLetters(t_.substr(values[0].begin, values[0].end - values[0].begin));
        }
        if (values.size() >= 2) {
            // Everything behind the type is one value, its commas included: "$pos(v3, 1, 2, 3)"
            // holds "1, 2, 3".
            const Span v{values[1].begin, values.back().end};
            constant.value = FoldBlanks(t_.substr(v.begin, v.end - v.begin));
            if (with_calls_) NamesIn(v, -1, -1);
        }
    }
    index_.constants.push_back(std::move(constant));
}

void Scanner::Call() {
    // This branch must step over calls and open blocks just as the full one below does, or the
    // scopes of declarations and includes would differ between the two modes.
    if (!with_calls_) {
        // Only where its block opens and closes matters here.
        while (!AtEnd() && IsWordByte(Peek())) ++p_;
        SkipBlanks();
        bool closed = true;
        if (Peek() == '(') {
            ++p_;
            Span inside;
            closed = ReadArgs(&inside, nullptr, nullptr);
        }
        // A cut call can still open a block, but only when the '{' itself was what cut it.
        if (!closed && Peek() != '{') return;
        const std::size_t after = p_;
        SkipBlanks();
        if (Peek() != '{') {
            p_ = after;
            return;
        }
        ++p_;
        if (blocks_.size() < std::size_t(lsp_limits::kMaxIndexBlockDepth)) {
            blocks_.push_back({-1, index_.declarations.size(), index_.includes.size()});
        } else {
            // Beyond the depth limit a block is only counted, which bounds the stack. What is
            // declared in it gets the scope of the nearest tracked block.
            ++flat_depth_;
        }
        return;
    }
    const uint32_t name_begin = uint32_t(p_);
    const std::string name = Lower(Word());
    IndexedCall call;
    call.name = name;
    call.name_span = {name_begin, uint32_t(p_)};
    call.parent = blocks_.empty() ? -1 : blocks_.back().call;
    // The range starts as the name alone, grows to the ')' or the cut below, and to the '}' once
    // CloseBlock meets it.
    call.whole = call.name_span;
    call.args = {uint32_t(p_), uint32_t(p_)};
    // This is the index the call will get when it is pushed. NamesIn records it before that, which
    // holds because reading the values adds no calls.
    const int number = int(index_.calls.size());
    SkipBlanks();
    if (Peek() == '(') {
        ++p_;
        call.closed = ReadArgs(&call.args, &call.values, &call.commas);
        call.whole.end = uint32_t(call.closed ? p_ : call.args.end);
        for (std::size_t v = 0; v < call.values.size(); ++v) {
            NamesIn(call.values[v], number, int(v));
        }
    }
    index_.calls.push_back(std::move(call));
    if (!index_.calls.back().closed && Peek() != '{') return;
    const std::size_t after_call = p_;
    SkipBlanks();
    if (Peek() == '{') {
        ++p_;
        index_.calls[number].has_block = true;
        if (blocks_.size() < std::size_t(lsp_limits::kMaxIndexBlockDepth)) {
            blocks_.push_back({number, index_.declarations.size(), index_.includes.size()});
        } else {
            ++flat_depth_;
        }
    } else {
        p_ = after_call;
    }
}

void Scanner::CloseBlock(uint32_t at) {
    // The counted blocks are the innermost ones, so their '}' come first and must be used up
    // before the stack is popped.
    if (flat_depth_ > 0) {
        --flat_depth_;
        return;
    }
    if (blocks_.empty()) return;
    const OpenBlock block = blocks_.back();
    blocks_.pop_back();
    for (std::size_t d = block.first_declaration; d < index_.declarations.size(); ++d) {
        // Entries of inner blocks already have a smaller end and must keep it: with an inner '}'
        // at 40 and the outer at 90, the inner declaration stays at 40.
        if (index_.declarations[d].scope_end > at) index_.declarations[d].scope_end = at;
    }
    for (std::size_t i = block.first_include; i < index_.includes.size(); ++i) {
        if (index_.includes[i].scope_end > at) index_.includes[i].scope_end = at;
    }
    // The call's range takes in the '}' while the scopes above stop before it: for a '}' at 90
    // they end at 90 and the call at 91.
    if (block.call >= 0) index_.calls[block.call].whole.end = at + 1;
}

TextIndex Scanner::Run() {
    // Each branch moves `p_` on by at least one byte, whatever the text holds; a new branch must
    // do so too, or the loop would not end.
    for (;;) {
        SkipBlanks();
        if (AtEnd()) break;
        const char c = Peek();
        const uint32_t at = uint32_t(p_);
        if (c == '!') {
            Directive(at);
        } else if (c == '$') {
            Constant(at);
        } else if (c == '}') {
            ++p_;
            CloseBlock(at);
        } else if (c == '"') {
            SkipString();
        } else if (IsWordByte(c)) {
            Call();
        } else {
            ++p_;
        }
    }
    // Blocks left open end with the text.
    for (const OpenBlock& block : blocks_) {
        // Only the calls need an end here, as open scopes were set to the end of the text from the
        // start.
        if (block.call >= 0) index_.calls[block.call].whole.end = uint32_t(t_.size());
    }
    return std::move(index_);
}

}  // namespace

// Name and type letters of each ValueType, in the enumeration's order.
constexpr struct {
    const char* name;
    const char* letters;
} kTypeWords[] = {
    {"int", "i"}, {"float", "f"}, {"string", "s"}, {"vec3", "v3"}, {"vec4", "v4"}, {"?", "?"},
};
// Both lookups below index by the enumeration's value, so kUnknown must stay last. This catches a
// missing row, not a wrong order.
static_assert(std::size(kTypeWords) == std::size_t(ValueType::kUnknown) + 1);

const char* TypeName(ValueType type) {
    return kTypeWords[std::size_t(type)].name;
}

const char* TypeLetters(ValueType type) {
    return kTypeWords[std::size_t(type)].letters;
}

TextIndex BuildIndex(std::string_view text, bool with_calls) {
    // Offsets are 32-bit; a longer text is indexed up to that bound.
    if (text.size() > UINT32_MAX - 1) text = text.substr(0, UINT32_MAX - 1);
    // The index keeps its own strings and offsets, so it does not depend on the text staying
    // alive.
    return Scanner(text, with_calls).Run();
}

bool InCommentOrString(std::string_view text, std::size_t offset) {
    // Reads from the start of the text, because only what comes before tells whether a quote or a
    // slash at some place opens anything.
    std::size_t i = 0;
    while (i < text.size() && i < offset) {
        const char c = text[i];
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            const std::size_t end = text.find('\n', i);
            // The end of a comment's line still counts as inside: in "// a\nb" offset 4, before
            // the break, is in the comment and 5 is not.
            if (end == std::string_view::npos || end >= offset) return true;
            i = end;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const std::size_t end = text.find("*/", i + 2);
            if (end == std::string_view::npos || end + 2 > offset) return true;
            i = end + 2;
        } else if (c == '"') {
            std::size_t j = i + 1;
            while (j < text.size() && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
            // `j` is the closing quote, and a cursor just before it is still inside. A string that
            // never closes holds everything after its opening quote.
            if (j >= text.size() || j >= offset) return true;
            i = j + 1;
        } else {
            ++i;
        }
    }
    return false;
}
