// meaning.cpp - what an analysis's trees say, read from their tokens by the
// language's rules (cblparse/syntax.h, "The meaning of an analysis").
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cblparse/syntax.h"
#include "language/directive_words.h"
#include "language/escapes.h"
#include "language/lexical.h"
#include "language/numbers.h"
#include "language/type_letters.h"
#include "parser/script_parser.h"
#include "support/code_page.h"

namespace {

// The text's narrow form in the ANSI code page, as the parser's strings hold it.
std::string ToNarrow(const CBLPARSE_TEXT& wide) {
    // The first call, with no buffer, gives the length; the second fills a string of exactly that
    // size. Both must be given the same text, or the size and the contents no longer match.
    const std::size_t n = utf16_to_ansi(wide.data(), wide.size(), nullptr, 0);
    std::string narrow(n, '\0');
    utf16_to_ansi(wide.data(), wide.size(), narrow.data(), n);
    return narrow;
}

CBLPARSE_TEXT ToWide(const std::string& narrow) {
    // Measured first and filled second, as in ToNarrow, but in the other direction.
    const std::size_t n = ansi_to_utf16(narrow.data(), narrow.size(), nullptr, 0);
    CBLPARSE_TEXT wide(n, wchar16(0));
    ansi_to_utf16(narrow.data(), narrow.size(), wide.data(), n);
    return wide;
}

// Walks the trees once, in script order, starting at file 0 and stepping into an included file at
// the include that takes it. The order matters: a call sees the declarations and a reference sees
// the constants met before it, and the host's callbacks run as each variable is read. Results go
// into the vectors of meaning_ and are referred to by index, since those vectors grow during the
// walk.
class MeaningReader {
public:
    MeaningReader(const CBLPARSE_ANALYSIS& analysis, const CBLPARSE_ANALYSIS_OPTIONS& options)
        : analysis_(analysis), options_(options) {
        // Turns each file's link to its parent around, so that Include can go from an include node
        // to the file it brought in. A file without a parent gets no entry.
        for (uint32_t f = 0; f < analysis.files.size(); ++f) {
            const CBLPARSE_ANALYZED_FILE& file = analysis.files[f];
            if (file.parent != kNoSyntaxIndex) included_[{file.parent, file.include_node}] = f;
        }
    }

    CBLPARSE_MEANING Read() {
        // An analysis with no files gives an empty meaning. The result is moved out, so a reader
        // serves for one Read.
        if (!analysis_.files.empty()) File(0, kNoSyntaxIndex);
        return std::move(meaning_);
    }

private:
    // ---- the tree ----

    const CBLPARSE_SYNTAX_TREE& Tree(uint32_t file) const { return analysis_.files[file].tree; }

    // The first significant unit at or after `at` inside [at, end), or `end`.
    static uint32_t SkipTrivia(const CBLPARSE_SYNTAX_TREE& tree, uint32_t at, uint32_t end) {
        // Steps over whole tokens: a blank or comment is left by jumping to its end. One that runs
        // past `end` stops the loop and gives `end`, so callers compare the result with their own
        // end before reading a unit.
        while (at < end) {
            const uint32_t t = tree.TokenAt(at);
            if (t >= tree.Tokens().size() || !IsTriviaToken(tree.Tokens()[t].kind)) return at;
            at = tree.Tokens()[t].end;
        }
        return end;
    }

    // The word at `at` (up to `end`), as written.
    static std::string WordAt(const CBLPARSE_SYNTAX_TREE& tree, uint32_t at, uint32_t end) {
        std::string word;
        while (at < end && IsWordChar(tree.Text()[at])) word += char(tree.Text()[at++]);
        return word;
    }

    // Names of calls, declarations and constants are stored and looked up in this form, which
    // makes them match in any case. Variable names do not go through here.
    static std::string Lower(std::string s) {
        for (char& c : s) c = LowerNameChar(c);
        return s;
    }

    // The type a type letter at `at` names: i n f s, v3 v4 (either case);
    // false for anything else.
    static bool TypeAt(const CBLPARSE_SYNTAX_TREE& tree, uint32_t at, uint32_t end,
                       CBLPARSE_TYPE* type) {
        if (at >= end) return false;
        const int c = tree.Text()[at];
        if (TypeOfLetter(c, type)) return true;
        // The digit is looked at only when it lies before `end`, so a vector letter standing last
        // names no type.
        return IsVectorLetter(c) && at + 1 < end && VectorTypeOfDigit(tree.Text()[at + 1], type);
    }

    // These are the kinds that Value can read. A new kind of value needs a case there as well as a
    // place here, or it drops out of every list ValueChildren makes.
    static bool IsValueNode(CBLPARSE_NODE kind) {
        return kind == CBLPARSE_NODE::LITERAL || kind == CBLPARSE_NODE::VECTOR ||
               kind == CBLPARSE_NODE::CONSTANT_REF || kind == CBLPARSE_NODE::VARIABLE_REF;
    }

    // The value nodes among a node's children, in order.
    static std::vector<uint32_t> ValueChildren(const CBLPARSE_SYNTAX_TREE& tree, uint32_t node) {
        // Other children, such as blocks and type slots, are passed over, so an index into the
        // result counts values and not children.
        std::vector<uint32_t> values;
        for (uint32_t c = tree.Node(node).first_child; c != kNoSyntaxIndex;
             c = tree.Node(c).next_sibling) {
            if (IsValueNode(tree.Node(c).kind)) values.push_back(c);
        }
        return values;
    }

    // ---- statements ----

    void File(uint32_t file, uint32_t parent_call) { Statements(file, 0, parent_call); }

    // Reads the statements directly under `holder`, which is node 0 for a whole file or a BLOCK
    // node for a call's block. `parent_call` is the index of the call around them, or
    // kNoSyntaxIndex at the top.
    void Statements(uint32_t file, uint32_t holder, uint32_t parent_call) {
        const CBLPARSE_SYNTAX_TREE& tree = Tree(file);
        for (uint32_t n = tree.Node(holder).first_child; n != kNoSyntaxIndex;
             n = tree.Node(n).next_sibling) {
            switch (tree.Node(n).kind) {
                case CBLPARSE_NODE::CALL:
                    Call(file, n, parent_call);
                    break;
                case CBLPARSE_NODE::DECLARATION:
                    Declaration(file, n);
                    break;
                case CBLPARSE_NODE::CONSTANT:
                    Constant(file, n);
                    break;
                case CBLPARSE_NODE::INCLUDE:
                case CBLPARSE_NODE::INCLUDE_IF:
                    Include(file, n, parent_call);
                    break;
                default:
                    break;  // text skipped in recovery, or nothing a statement is
            }
        }
    }

    // call = word '(' values ')' [ ';' ] [ block ]; the values' types are the
    // declaration's in force.
    void Call(uint32_t file, uint32_t node, uint32_t parent_call) {
        const CBLPARSE_SYNTAX_TREE& tree = Tree(file);
        const CBLPARSE_SYNTAX_NODE& n = tree.Node(node);
        CBLPARSE_MEANING_CALL call;
        call.name = Lower(WordAt(tree, SkipTrivia(tree, n.begin, n.end), n.end));
        call.parent = parent_call;
        call.file = file;
        call.node = node;
        // Points into meaning_.declarations, so it holds only until a declaration is added.
        // Reading the values adds none; walking the block may, and by then the pointer is no
        // longer used.
        const CBLPARSE_MEANING_DECLARATION* declaration = FindDeclaration(call.name);
        const std::vector<uint32_t> values = ValueChildren(tree, node);
        for (std::size_t i = 0; i < values.size(); ++i) {
            // The declared type decides how a value is read. With two declared types and three
            // values, the third falls back to the type its own node carries, as do all values when
            // no declaration is in force.
            const CBLPARSE_TYPE type = declaration && i < declaration->types.size()
                                           ? declaration->types[i]
                                           : tree.Node(values[i]).type;
            call.values.push_back(Value(file, values[i], type));
        }
        // The call is stored before its block is walked, so a parent comes ahead of its children
        // in meaning_.calls and they can name it by index. An index stays good where a reference
        // would not, because nested calls may make the vector reallocate.
        const uint32_t index = uint32_t(meaning_.calls.size());
        meaning_.calls.push_back(std::move(call));
        for (uint32_t c = n.first_child; c != kNoSyntaxIndex; c = tree.Node(c).next_sibling) {
            if (tree.Node(c).kind != CBLPARSE_NODE::BLOCK) continue;
            // The block's own declarations end with it.
            const std::size_t scope = scope_.size();
            // Calls in the block get this call as parent. If scope_ held 2 entries before and the
            // block declares two names, it holds 4 afterwards, and the loop below takes it back to
            // 2.
            Statements(file, c, index);
            while (scope_.size() > scope) {
                // Both lists are undone from the back, so the entry popped from the name's list is
                // the very one that scope_ ends with. An outer declaration of the same name comes
                // into force again. The records in meaning_.declarations stay, as part of the
                // result.
                std::vector<uint32_t>& named = declared_[meaning_.declarations[scope_.back()].name];
                named.pop_back();
                scope_.pop_back();
            }
        }
    }

    // The newest declaration still in force, or null. A name whose declarations have all ended
    // keeps an empty list in the map, hence the second test.
    const CBLPARSE_MEANING_DECLARATION* FindDeclaration(const std::string& name) const {
        const auto it = declared_.find(name);
        if (it == declared_.end() || it->second.empty()) return nullptr;
        return &meaning_.declarations[it->second.back()];
    }

    // declaration = '!' word '(' type_slot { ',' type_slot } ')'
    void Declaration(uint32_t file, uint32_t node) {
        const CBLPARSE_SYNTAX_TREE& tree = Tree(file);
        const CBLPARSE_SYNTAX_NODE& n = tree.Node(node);
        CBLPARSE_MEANING_DECLARATION d;
        const uint32_t bang = SkipTrivia(tree, n.begin, n.end);
        d.name = Lower(WordAt(tree, bang + 1, n.end));
        d.file = file;
        d.node = node;
        for (uint32_t c = n.first_child; c != kNoSyntaxIndex; c = tree.Node(c).next_sibling) {
            const CBLPARSE_SYNTAX_NODE& slot = tree.Node(c);
            if (slot.kind != CBLPARSE_NODE::TYPE_SLOT) continue;
            CBLPARSE_TYPE type = INT;
            // A slot whose first significant unit names no type adds nothing to the list.
            if (TypeAt(tree, SkipTrivia(tree, slot.begin, slot.end), slot.end, &type)) {
                d.types.push_back(type);
            }
        }
        // The index is the place the record is about to take. The name is used as a key before the
        // record is moved away, and the index goes into both declared_ and scope_, as Call's
        // clean-up expects.
        const uint32_t index = uint32_t(meaning_.declarations.size());
        declared_[d.name].push_back(index);
        scope_.push_back(index);
        meaning_.declarations.push_back(std::move(d));
    }

    // constant = '$' word '(' type ',' value ')'
    void Constant(uint32_t file, uint32_t node) {
        const CBLPARSE_SYNTAX_TREE& tree = Tree(file);
        const CBLPARSE_SYNTAX_NODE& n = tree.Node(node);
        CBLPARSE_MEANING_CONSTANT c;
        const uint32_t dollar = SkipTrivia(tree, n.begin, n.end);
        const std::string written = WordAt(tree, dollar + 1, n.end);
        c.name = Lower(written);
        c.file = file;
        c.node = node;
        // Measured by the name as written: in "$max (i, 5)" the mark is at 0 and the word is 3
        // long, so the search goes on from 4 and stops at the parenthesis at 5.
        uint32_t at = SkipTrivia(tree, dollar + 1 + uint32_t(written.size()), n.end);
        if (at < n.end && tree.Text()[at] == kListOpen) ++at;
        CBLPARSE_TYPE type = INT;
        // Without a type or a value nothing is recorded, and an earlier definition of the name
        // stays in force.
        if (!TypeAt(tree, SkipTrivia(tree, at, n.end), n.end, &type)) return;
        const std::vector<uint32_t> values = ValueChildren(tree, node);
        if (values.empty()) return;
        // Read before the name is entered below, so a value that refers to the constant's own name
        // gets the previous definition.
        c.value = Value(file, values[0], type);
        // A vector the reader gives nothing for leaves the type's default.
        if (!c.value.present && (type == VEC3 || type == VEC4)) {
            c.value.present = true;
            c.value.floats[3] = type == VEC4 ? 1.0f : 0.0f;
        }
        // Replaces the index of any earlier definition, whose record stays in the result.
        // Constants are not undone at the end of a block, unlike declarations.
        constants_[c.name] = uint32_t(meaning_.constants.size());
        meaning_.constants.push_back(std::move(c));
    }

    // include    = '!include' '(' string ')'
    // include_if = '!include_if_int' | '!include_if_float'
    //              '(' value op value ',' string ')'
    void Include(uint32_t file, uint32_t node, uint32_t parent_call) {
        const CBLPARSE_SYNTAX_TREE& tree = Tree(file);
        const CBLPARSE_SYNTAX_NODE& n = tree.Node(node);
        const std::vector<uint32_t> values = ValueChildren(tree, node);
        CBLPARSE_MEANING_INCLUDE include;
        include.file = file;
        include.node = node;
        // A plain include has no condition, so only its name decides whether it is taken.
        bool holds = true;
        uint32_t name_node = values.empty() ? kNoSyntaxIndex : values.back();
        if (n.kind == CBLPARSE_NODE::INCLUDE_IF) {
            const uint32_t bang = SkipTrivia(tree, n.begin, n.end);
            const std::string word = Lower(WordAt(tree, bang + 1, n.end));
            // The word picks the type both operands are read as and the comparison used on them.
            const CBLPARSE_TYPE type = word == kIncludeIfFloatWord ? FLOAT : INT;
            if (values.size() < 3) {
                holds = false;
            } else {
                // The left operand is read before the right, and that is also the order in which
                // callbacks run when both are variables.
                const CBLPARSE_MEANING_VALUE left = Value(file, values[0], type);
                const CBLPARSE_MEANING_VALUE right = Value(file, values[1], type);
                // The operator has no node of its own; it is found in the text between the two
                // operands.
                const CBLPARSE_COMPARE op =
                    CompareOp(tree, tree.Node(values[0]).end, tree.Node(values[1]).begin);
                // An operand without a value makes the condition fail, whatever the operator. For
                // `2 < 3` under the int word, CompareInt gets 2 and 3.
                holds = left.present && right.present &&
                        (type == FLOAT ? CompareFloat(op, left.floats[0], right.floats[0])
                                       : CompareInt(op, left.int_value, right.int_value));
            }
            name_node = values.size() >= 3 ? values[2] : kNoSyntaxIndex;
        }
        if (name_node != kNoSyntaxIndex) {
            // The name is read and recorded even when the condition fails, so the result also
            // tells which file was passed over. An empty name is never taken.
            const CBLPARSE_MEANING_VALUE name = Value(file, name_node, STRING);
            include.name = name.narrow;
            include.taken = holds && name.present && !name.narrow.empty();
        }
        const auto it = included_.find({file, node});
        if (it != included_.end()) include.included = it->second;
        // Worked out here, together with the index, because the record is moved into the result
        // before the walk. Storing it first keeps an include ahead of those inside the file it
        // brings in.
        const bool walk = include.taken && include.included != kNoSyntaxIndex;
        const uint32_t included = include.included;
        meaning_.includes.push_back(std::move(include));
        // The outer call is handed on, so an include inside a block gives that call the included
        // file's calls as children. Declarations made there also last until that block ends.
        if (walk) File(included, parent_call);
    }

    // compare_op = '==' | '!=' | '<=' | '>=' | '<' | '>', the two units
    // written together, between the operands.
    static CBLPARSE_COMPARE CompareOp(const CBLPARSE_SYNTAX_TREE& tree, uint32_t from,
                                      uint32_t to) {
        const uint32_t at = SkipTrivia(tree, from, to);
        if (at >= to) return NONE;
        int length = 0;
        // The second unit is read only if it comes before the right operand. In `1<-2` the minus
        // belongs to the operand, so 0 is passed in its place.
        return CompareOperatorOf(tree.Text()[at], at + 1 < to ? tree.Text()[at + 1] : 0, &length);
    }

    // ---- values ----

    CBLPARSE_MEANING_VALUE Value(uint32_t file, uint32_t node, CBLPARSE_TYPE type) {
        const CBLPARSE_SYNTAX_TREE& tree = Tree(file);
        const CBLPARSE_SYNTAX_NODE& n = tree.Node(node);
        CBLPARSE_MEANING_VALUE v;
        // The type is the one the caller wants, not the node's own, so the same node may read
        // differently from place to place.
        v.type = type;
        v.file = file;
        v.node = node;
        switch (n.kind) {
            case CBLPARSE_NODE::LITERAL:
                // Literal only ever clears `present`; a literal that reads well keeps the state a
                // new value starts with.
                Literal(tree, n, &v);
                break;
            case CBLPARSE_NODE::VECTOR: {
                const std::vector<uint32_t> parts = ValueChildren(tree, node);
                const std::size_t count = type == VEC4 ? 4 : 3;
                // A vector has a value only where a vector is wanted and the number of components
                // is exact: three for VEC3, four for VEC4.
                v.present = (type == VEC3 || type == VEC4) && parts.size() == count;
                for (std::size_t i = 0; v.present && i < count; ++i) {
                    // Each component is read as a float by this same method, so it may be a
                    // constant or a variable too. The first one without a value ends the loop and
                    // leaves the whole vector without one.
                    const CBLPARSE_MEANING_VALUE part = Value(file, parts[i], FLOAT);
                    v.present = part.present;
                    v.floats[i] = part.floats[0];
                }
                break;
            }
            case CBLPARSE_NODE::CONSTANT_REF:
                ConstantRef(tree, n, &v);
                break;
            case CBLPARSE_NODE::VARIABLE_REF:
                Variable(tree, n, &v);
                break;
            default:
                v.present = false;
                break;
        }
        return v;
    }

    // int_literal   = [ '-' ] digit { digit }, wrapping modulo 2^32;
    // float_literal = [ '-' ] digit { digit } [ '.' { digit } ];
    // string_literal = '"' { character | '\' escape } '"'.
    static void Literal(const CBLPARSE_SYNTAX_TREE& tree, const CBLPARSE_SYNTAX_NODE& n,
                        CBLPARSE_MEANING_VALUE* v) {
        const CBLPARSE_TEXT& text = tree.Text();
        uint32_t at = SkipTrivia(tree, n.begin, n.end);
        if (v->type == STRING) {
            if (at >= n.end || text[at] != kQuote) {
                v->present = false;
                return;
            }
            v->wide = StringUnits(text, at + 1, n.end);
            v->narrow = ToNarrow(v->wide);
            return;
        }
        const bool negative = at < n.end && text[at] == kMinusSign;
        // Blanks and comments may stand between the sign and the digits.
        if (negative) at = SkipTrivia(tree, at + 1, n.end);
        if (at >= n.end || !IsDigit(text[at])) {
            v->present = false;
            return;
        }
        if (v->type == INT) {
            uint32_t magnitude = 0;
            for (; at < n.end && IsDigit(text[at]); ++at) {
                magnitude = IntDigitStep(magnitude, uint32_t(text[at] - '0'));
            }
            // The sign is applied last: "-12" gathers 12 and is then made negative.
            v->int_value = SignedInt(magnitude, negative);
            return;
        }
        DecimalAccumulator number;
        for (; at < n.end && IsDigit(text[at]); ++at) number.Take(text[at] - '0');
        uint32_t fraction = 0;
        if (at < n.end && text[at] == kDecimalPoint) {
            // Digits after the point go into the same number and are counted. For "1.25" the
            // digits make 125 with a fraction of 2, which FloatFromDigits turns into 1.25.
            for (++at; at < n.end && IsDigit(text[at]); ++at, ++fraction) {
                number.Take(text[at] - '0');
            }
        }
        v->floats[0] = FloatFromDigits(number.Value(), fraction, negative);
    }

    // The units a string literal stands for, from after its opening quote
    // (language/escapes.h).
    static CBLPARSE_TEXT StringUnits(const CBLPARSE_TEXT& text, uint32_t at, uint32_t end) {
        CBLPARSE_TEXT out;
        // Ends at the closing quote or at `end`, so an unclosed string gives what was read up to
        // there. A lone escape mark at the very end adds nothing.
        while (at < end) {
            const wchar16 c = text[at++];
            if (c == kQuote) break;
            if (c != kEscapeMark) {
                out += c;
                continue;
            }
            if (at >= end) break;
            const wchar16 e = text[at++];
            if (IsLineBreak(e)) {
                // An escaped line break gives one unit. When it is written as a pair, the first
                // unit is dropped and the second kept.
                const bool pair = at < end && EscapedBreakPair(e, text[at]);
                out += pair ? text[at++] : e;
                continue;
            }
            wchar16 units[2];
            // EscapedUnits fills the buffer and returns how many units it wrote, at most the two
            // there is room for. It runs before append reads the buffer.
            out.append(units, EscapedUnits(e, units));
        }
        return out;
    }

    // A constant's name stands for its newest definition's value; a name that
    // is none gives 0, 0.0 or "???parser error???" (a vector: nothing), and
    // one of another type nothing.
    void ConstantRef(const CBLPARSE_SYNTAX_TREE& tree, const CBLPARSE_SYNTAX_NODE& n,
                     CBLPARSE_MEANING_VALUE* v) const {
        const std::string name = Lower(WordAt(tree, SkipTrivia(tree, n.begin, n.end), n.end));
        const auto it = constants_.find(name);
        if (it == constants_.end()) {
            if (v->type == STRING) {
                v->narrow = "???parser error???";
                v->wide = ToWide(v->narrow);
            }
            // So an unknown name still counts as a value for ints, floats and strings.
            v->present = v->type != VEC3 && v->type != VEC4;
            return;
        }
        const CBLPARSE_MEANING_VALUE& c = meaning_.constants[it->second].value;
        if (c.type != v->type) {
            v->present = false;
            return;
        }
        v->int_value = c.int_value;
        std::memcpy(v->floats, c.floats, sizeof v->floats);
        // A string constant's value is taken over from its narrow text.
        v->narrow = c.narrow;
        // Made from the narrow text, not copied, so a character the code page cannot hold does not
        // come back through a constant.
        v->wide = ToWide(c.narrow);
    }

    // variable = '%' word [ '.' member_word ] (the member for floats: the
    // last letter of its word).
    void Variable(const CBLPARSE_SYNTAX_TREE& tree, const CBLPARSE_SYNTAX_NODE& n,
                  CBLPARSE_MEANING_VALUE* v) const {
        const uint32_t percent = SkipTrivia(tree, n.begin, n.end);
        v->from_variable = true;
        // Kept in the case it was written in, since it is handed to the host's callback.
        v->variable = WordAt(tree, percent + 1, n.end);
        const uint32_t after = percent + 1 + uint32_t(v->variable.size());
        if (v->type == FLOAT && after < n.end && tree.Text()[after] == kMemberMark) {
            const std::string member = WordAt(tree, after + 1, n.end);
            // "%pos.x" gives the variable "pos" and the member 'x'; a longer word such as "red"
            // gives 'd'.
            if (!member.empty()) v->member = member.back();
        }
        const CBLPARSE_CALLBACKS& cb = options_.callbacks;
        const char* name = v->variable.c_str();
        void* varlist = options_.varlist;
        // Every early return below leaves the value absent, while the variable's name and member
        // stay filled in. Callbacks need both a function and a varlist.
        v->present = false;
        switch (v->type) {
            case INT: {
                int value = 0;
                // The int and string callbacks report by their result whether there is a value;
                // those for floats and vectors are taken to have given one.
                if (!cb.int_callback || !varlist || !cb.int_callback(&value, name, varlist)) return;
                v->int_value = value;
                break;
            }
            case FLOAT: {
                if (!cb.float_callback || !varlist) return;
                cb.float_callback(&v->floats[0], name, v->member, varlist);
                break;
            }
            case STRING: {
                char value[kStringVariableSize] = {};
                if (!cb.string_callback || !varlist || !cb.string_callback(value, name, varlist)) {
                    return;
                }
                // Ends the text even if the callback filled the whole buffer.
                value[kStringVariableSize - 1] = 0;
                v->narrow = value;
                v->wide = ToWide(v->narrow);
                break;
            }
            case VEC3:
                if (!cb.vec3_callback || !varlist) return;
                cb.vec3_callback(v->floats, name, varlist);
                break;
            case VEC4:
                if (!cb.vec4_callback || !varlist) return;
                cb.vec4_callback(v->floats, name, varlist);
                break;
        }
        v->present = true;
    }

    // Held by reference, so both must outlive the reader.
    const CBLPARSE_ANALYSIS& analysis_;
    const CBLPARSE_ANALYSIS_OPTIONS& options_;
    CBLPARSE_MEANING meaning_;
    // (including file, include node) -> the included file's entry.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> included_;
    // Declarations in force: by name, newest last; and in the order made,
    // for the ends of blocks.
    std::unordered_map<std::string, std::vector<uint32_t>> declared_;
    // Holds the same indices as declared_; the two must grow and shrink together.
    std::vector<uint32_t> scope_;
    // The newest definition of each constant name.
    std::unordered_map<std::string, uint32_t> constants_;
};

}  // namespace

// The reader lives only for this expression; the meaning is moved out to the caller.
CBLPARSE_MEANING MeaningOf(const CBLPARSE_ANALYSIS& analysis,
                           const CBLPARSE_ANALYSIS_OPTIONS& options) {
    return MeaningReader(analysis, options).Read();
}
