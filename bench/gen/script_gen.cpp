// script_gen.cpp - the benchmark scripts: realistic entity definitions (as a
// script and as the same content in JSON and libconfig) and the include tree.
#include "bench/gen/script_gen.h"

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "support/unicode.h"

namespace bench_gen {

namespace {

// splitmix64: tiny, fast and the same everywhere (the standard distributions
// are not).
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1
    uint32_t Below(uint32_t n) { return uint32_t(Next() % n); }
    // true with probability percent/100
    bool Chance(uint32_t percent) { return Below(100) < percent; }

private:
    uint64_t state_;
};

// Value types as the declarations spell them.
enum class Type { kInt, kFloat, kString, kVec3, kVec4 };

struct Signature {
    const char* name;
    const char* declared;  // the parameter list as written in the declaration
    Type types[4];
    int arity;
};

// The entity keyword opens every top-level block; the others appear inside.
const Signature kEntity = {"entity", "s name, i id", {Type::kString, Type::kInt}, 2};

const Signature kComponents[] = {
    {"transform", "v3 position, v4 rotation, f scale", {Type::kVec3, Type::kVec4, Type::kFloat}, 3},
    {"model", "string path", {Type::kString}, 1},
    {"health", "int", {Type::kInt}, 1},
    {"physics", "f mass, f friction, i layer", {Type::kFloat, Type::kFloat, Type::kInt}, 3},
    {"material", "s name, float gloss, v4 tint", {Type::kString, Type::kFloat, Type::kVec4}, 3},
    {"light",
     "v3 pos, f radius, v4 color, s name",
     {Type::kVec3, Type::kFloat, Type::kVec4, Type::kString},
     4},
    {"emitter", "s effect, i count, f rate", {Type::kString, Type::kInt, Type::kFloat}, 3},
    {"lod", "i level, f distance", {Type::kInt, Type::kFloat}, 2},
    {"trigger", "s event, int flags", {Type::kString, Type::kInt}, 2},
    {"spawn", "i count, f chance, v3 offset", {Type::kInt, Type::kFloat, Type::kVec3}, 3},
    {"tag", "s", {Type::kString}, 1},
    {"sound", "s cue, f volume", {Type::kString, Type::kFloat}, 2},
    {"position", "v3", {Type::kVec3}, 1},
    {"anim", "s clip, f speed, i loop", {Type::kString, Type::kFloat, Type::kInt}, 3},
    {"collider", "v3 min, v3 max", {Type::kVec3, Type::kVec3}, 2},
    {"flags", "i", {Type::kInt}, 1},
};
constexpr uint32_t kComponentCount = sizeof kComponents / sizeof kComponents[0];

// A float as drawn: sign, whole number and up to four decimal places (none: the
// script writes a whole number, which is a float too).
struct Decimal {
    bool negative = false;
    uint32_t whole = 0;
    uint32_t places = 0;
    char digits[4] = {};
};

struct Constant;

// One parameter value as drawn, in a form every syntax can write.
struct Value {
    Type type = Type::kInt;
    const Constant* constant = nullptr;  // used by name: only the script says so
    bool negative = false;               // int
    uint64_t magnitude = 0;              // int
    std::string text;                    // string, as it reads (the script's \n is CR LF)
    Decimal floats[4];                   // float: [0]; vectors: one per component
    bool tight = false;                  // vectors: "," without a blank
};

struct Constant {
    const char* name;
    const char* tag;  // the type as the definition spells it
    Value value;
};

Decimal Dec(uint32_t whole, std::string_view digits = {}) {
    Decimal d;
    d.whole = whole;
    d.places = uint32_t(digits.size() < sizeof d.digits ? digits.size() : sizeof d.digits);
    for (uint32_t i = 0; i < d.places; ++i) d.digits[i] = digits[i];
    return d;
}

Value IntValue(uint64_t n) {
    Value v;
    v.magnitude = n;
    return v;
}

Value FloatValue(Decimal d) {
    Value v;
    v.type = Type::kFloat;
    v.floats[0] = d;
    return v;
}

Value StringValue(const char* text) {
    Value v;
    v.type = Type::kString;
    v.text = text;
    return v;
}

Value VectorValue(Decimal x, Decimal y, Decimal z) {
    Value v;
    v.type = Type::kVec3;
    v.floats[0] = x;
    v.floats[1] = y;
    v.floats[2] = z;
    return v;
}

Value VectorValue(Decimal x, Decimal y, Decimal z, Decimal w) {
    Value v = VectorValue(x, y, z);
    v.type = Type::kVec4;
    v.floats[3] = w;
    return v;
}

// Defined at the top of the script in this order; values then use them by
// name, drawn among those of their type.
const Constant kConstants[] = {
    {"max_health", "i", IntValue(100)},
    {"default_layer", "i", IntValue(3)},
    {"team_red", "i", IntValue(1)},
    {"gravity", "f", FloatValue(Dec(9, "81"))},
    {"fade_distance", "f", FloatValue(Dec(250, "0"))},
    {"default_volume", "f", FloatValue(Dec(0, "8"))},
    {"model_root", "s", StringValue("data/models/")},
    {"default_cue", "s", StringValue("ambient wind")},
    {"origin", "v3", VectorValue(Dec(0), Dec(0), Dec(0))},
    {"up", "v3", VectorValue(Dec(0), Dec(1), Dec(0))},
    {"white", "v4", VectorValue(Dec(1), Dec(1), Dec(1), Dec(1))},
    {"warm_light", "V4", VectorValue(Dec(1, "0"), Dec(0, "85"), Dec(0, "6"), Dec(1, "0"))},
    {"identity_rotation", "v4", VectorValue(Dec(0), Dec(0), Dec(0), Dec(1))},
};

const char* const kHeader =
    "// Harrowmere data script: entity, light and spawn definitions.\r\n"
    "// Generated for the parser benchmarks; every run gives the same bytes.\r\n\r\n";

const char* const kWords[] = {
    "crate",  "barrel",  "torch", "gate",   "guard", "wolf",   "banner", "well",  "cart",
    "anvil",  "lantern", "chest", "bridge", "tower", "altar",  "shrine", "mill",  "fence",
    "forge",  "stone",   "oak",   "iron",   "old",   "small",  "large",  "north", "south",
    "broken", "burning", "mossy", "red",    "blue",  "market", "harbor", "keep",  "road",
};
constexpr uint32_t kWordCount = sizeof kWords / sizeof kWords[0];

// A few letters outside ASCII, as localised names have them.
const char* const kForeignWords[] = {"Zo\xC3\xAB", "Stra\xC3\x9F\x65", "caf\xC3\xA9",
                                     "\xE5\x8C\x97\xE9\x96\x80", "\xC3\x85sgard"};
constexpr uint32_t kForeignCount = sizeof kForeignWords / sizeof kForeignWords[0];

const char* const kComments[] = {
    "// placed by the level tool, do not edit by hand",
    "// TODO: tune against the new lighting",
    "// values in metres and seconds",
    "// keep in sync with the spawn tables",
    "// copied from the harbour district",
};
constexpr uint32_t kCommentCount = sizeof kComments / sizeof kComments[0];

const char* const kTunedComment = "  // tuned";

void AppendNumber(std::string& out, uint64_t n) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = char('0' + n % 10);
        n /= 10;
    } while (n);
    while (count) out += digits[--count];
}

void AppendIndent(std::string& out, int depth) {
    out.append(std::size_t(depth), '\t');
}

// `whole_suffix` follows a float drawn without decimals: nothing in the
// script, ".0" where the number must read as a float.
void AppendDecimal(std::string& out, const Decimal& d, const char* whole_suffix) {
    if (d.negative) out += '-';
    AppendNumber(out, d.whole);
    if (d.places == 0) {
        out += whole_suffix;
        return;
    }
    out += '.';
    out.append(d.digits, d.places);
}

void AppendVector(std::string& out, const Value& v, const char* whole_suffix) {
    const int count = v.type == Type::kVec3 ? 3 : 4;
    out += '[';
    for (int i = 0; i < count; ++i) {
        if (i) out += v.tight ? "," : ", ";
        AppendDecimal(out, v.floats[i], whole_suffix);
    }
    out += ']';
}

// The events of the content, in the script's order. Depth 0 is an entity;
// a block holds the calls one deeper.
class SyntaxWriter {
public:
    virtual ~SyntaxWriter() = default;
    virtual void Begin() = 0;
    // `text` is a whole `//` or `/* */` comment on lines of its own.
    virtual void Comment(int depth, std::string_view text) = 0;
    virtual void BeginCall(int depth, const char* name) = 0;
    virtual void Param(const Value& value, bool first) = 0;
    virtual void EndParams(int depth, bool tuned) = 0;
    virtual void BeginBlock(int depth) = 0;  // `depth` of the calls inside
    virtual void EndBlock(int depth) = 0;
    virtual void EndCall(int depth) = 0;
    virtual void End() = 0;

    std::string out;
};

class ScriptSyntax final : public SyntaxWriter {
public:
    void Begin() override {
        out += kHeader;
        Declare(kEntity);
        for (const Signature& s : kComponents) Declare(s);
        out += "\r\n";
        for (const Constant& c : kConstants) {
            out += '$';
            out += c.name;
            out += '(';
            out += c.tag;
            out += ", ";
            Literal(c.value);
            out += ")\r\n";
        }
        out += "\r\n";
    }
    void Comment(int depth, std::string_view text) override {
        AppendIndent(out, depth);
        out += text;
        out += "\r\n";
    }
    void BeginCall(int depth, const char* name) override {
        AppendIndent(out, depth);
        out += name;
        out += '(';
    }
    void Param(const Value& value, bool first) override {
        if (!first) out += ", ";
        if (value.constant) {
            out += value.constant->name;
        } else {
            Literal(value);
        }
    }
    void EndParams(int, bool tuned) override {
        out += ')';
        if (tuned) out += kTunedComment;
        out += "\r\n";
    }
    void BeginBlock(int depth) override {
        AppendIndent(out, depth - 1);
        out += "{\r\n";
    }
    void EndBlock(int depth) override {
        AppendIndent(out, depth - 1);
        out += "}\r\n";
    }
    void EndCall(int depth) override {
        if (depth == 0) out += "\r\n";
    }
    void End() override {}

private:
    // The language's "\n" stands for CR LF; any other line break in a
    // literal stands for itself.
    void Quoted(std::string_view text) {
        out += '"';
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '"' || c == '\\') {
                out += '\\';
                out += c;
            } else if (c == '\t') {
                out += "\\t";
            } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                out += "\\n";
                ++i;
            } else {
                out += c;
            }
        }
        out += '"';
    }

    void Declare(const Signature& s) {
        out += '!';
        out += s.name;
        out += '(';
        out += s.declared;
        out += ")\r\n";
    }

    void Literal(const Value& v) {
        switch (v.type) {
            case Type::kInt:
                if (v.negative) out += '-';
                AppendNumber(out, v.magnitude);
                break;
            case Type::kFloat:
                AppendDecimal(out, v.floats[0], "");
                break;
            case Type::kString:
                Quoted(v.text);
                break;
            case Type::kVec3:
            case Type::kVec4:
                AppendVector(out, v, "");
                break;
        }
    }
};

// What JSON and libconfig share: lists of nodes whose elements are separated
// by a comma ahead of the line break, values written out (constants too),
// floats with a '.'.
class NodeListSyntax : public SyntaxWriter {
protected:
    // Starts a line for an element of the list at `depth`, with the comma the
    // previous element still owes.
    void ElementLine(int depth) {
        Grow(depth);
        if (listed_[std::size_t(depth)] && !comma_written_) out += ',';
        comma_written_ = false;
        listed_[std::size_t(depth)] = true;
        out += "\r\n";
        AppendIndent(out, depth);
    }
    // A comment line stands before the element it precedes: the comma goes
    // ahead of the comment, not into it.
    void CommentLine(int depth, std::string_view text) {
        Grow(depth);
        const bool had_element = listed_[std::size_t(depth)];
        ElementLine(depth);
        listed_[std::size_t(depth)] = had_element;  // a comment is no element
        comma_written_ = had_element;
        out += text;
    }
    void OpenList(int depth) {
        Grow(depth);
        listed_[std::size_t(depth)] = false;
        comma_written_ = false;
    }
    void CloseListLine(int depth) {
        out += "\r\n";
        AppendIndent(out, depth);
    }

    void Literal(const Value& v) {
        const Value& shown = v.constant ? v.constant->value : v;
        switch (shown.type) {
            case Type::kInt:
                if (shown.negative && shown.magnitude) out += '-';
                AppendNumber(out, shown.magnitude);
                if (NeedsWideMark(shown)) out += 'L';
                break;
            case Type::kFloat:
                AppendDecimal(out, shown.floats[0], ".0");
                break;
            case Type::kString:
                Quoted(shown.text);
                break;
            case Type::kVec3:
            case Type::kVec4:
                AppendVector(out, shown, ".0");
                break;
        }
    }

    void Quoted(std::string_view text) {
        out += '"';
        for (char c : text) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out += '\\';
                out += c;
            } else if (c == '\n') {
                out += "\\n";
            } else if (c == '\t') {
                out += "\\t";
            } else if (c == '\r') {
                out += "\\r";
            } else if (u < 0x20 || u == 0x7F) {
                ControlEscape(u);
            } else {
                out += c;
            }
        }
        out += '"';
    }

    static void AppendHex(std::string& out, unsigned value, int digits) {
        static const char kHex[] = "0123456789ABCDEF";
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
            out += kHex[(value >> shift) & 0xF];
    }

private:
    void Grow(int depth) {
        if (listed_.size() <= std::size_t(depth)) listed_.resize(std::size_t(depth) + 1, false);
    }
    // An int the syntax cannot hold in its plain integer type.
    virtual bool NeedsWideMark(const Value&) const { return false; }
    virtual void ControlEscape(unsigned char c) = 0;

    std::vector<bool> listed_;  // per depth: the open list has an element
    bool comma_written_ = false;
};

class JsonSyntax final : public NodeListSyntax {
public:
    void Begin() override {
        OpenList(0);
        out += '[';
    }
    void Comment(int, std::string_view) override {}  // JSON has none
    void BeginCall(int depth, const char* name) override {
        ElementLine(depth);
        out += "{\"k\":";
        Quoted(name);
        out += ",\"v\":[";
    }
    void Param(const Value& value, bool first) override {
        if (!first) out += ", ";
        Literal(value);
    }
    void EndParams(int, bool) override { out += ']'; }
    void BeginBlock(int depth) override {
        OpenList(depth);
        out += ",\"c\":[";
    }
    void EndBlock(int depth) override {
        CloseListLine(depth - 1);
        out += ']';
    }
    void EndCall(int) override { out += '}'; }
    void End() override {
        CloseListLine(0);
        out += "]\r\n";
    }

private:
    void ControlEscape(unsigned char c) override {
        out += "\\u00";
        AppendHex(out, c, 2);
    }
};

// libconfig 1.5: a list `( )` takes values of any type, an array `[ ]` only
// scalars of one type; floats need a '.', ints beyond 32 bits an L.
class ConfigSyntax final : public NodeListSyntax {
public:
    void Begin() override {
        out += kHeader;
        OpenList(0);
        out += "nodes = (";
    }
    void Comment(int depth, std::string_view text) override { CommentLine(depth, text); }
    void BeginCall(int depth, const char* name) override {
        ElementLine(depth);
        out += "{ k = ";
        Quoted(name);
        out += "; v = (";
    }
    void Param(const Value& value, bool first) override {
        if (!first) out += ", ";
        Literal(value);
    }
    // The tuned remark ends the line, so the rest of the node goes on the next.
    void EndParams(int depth, bool tuned) override {
        out += ");";
        if (tuned) {
            out += kTunedComment;
            out += "\r\n";
            AppendIndent(out, depth);
        }
    }
    void BeginBlock(int depth) override {
        OpenList(depth);
        out += " c = (";
    }
    void EndBlock(int depth) override {
        CloseListLine(depth - 1);
        out += ");";
    }
    void EndCall(int) override { out += " }"; }
    void End() override {
        CloseListLine(0);
        out += ");\r\n";
    }

private:
    bool NeedsWideMark(const Value& v) const override {
        return v.magnitude > (v.negative ? 2147483648ull : 2147483647ull);
    }
    void ControlEscape(unsigned char c) override {
        out += "\\x";
        AppendHex(out, c, 2);
    }
};

// Draws the content once and hands every piece to each writer. The first
// writer is the script, whose size decides when to stop.
class ContentMaker {
public:
    ContentMaker(uint64_t seed, std::vector<SyntaxWriter*> writers)
        : random_(seed), writers_(std::move(writers)) {}

    ScriptCounts Make(std::size_t target) {
        for (SyntaxWriter* w : writers_) w->Begin();
        int entity = 0;
        while (writers_[0]->out.size() < target) Entity(entity++);
        for (SyntaxWriter* w : writers_) w->End();
        return counts_;
    }

private:
    void DrawInt(Value& v) {
        v.negative = random_.Chance(8);
        const uint32_t size = random_.Below(100);
        if (size < 60) {
            v.magnitude = random_.Below(100);
        } else if (size < 92) {
            v.magnitude = random_.Below(100000);
        } else {
            v.magnitude = random_.Below(1000000000);
        }
    }

    Decimal DrawFloat() {
        Decimal d;
        d.negative = random_.Chance(15);
        d.whole = random_.Chance(70) ? random_.Below(10) : random_.Below(2000);
        if (random_.Chance(8)) return d;  // whole numbers are floats too
        d.places = 1 + random_.Below(4);
        for (uint32_t i = 0; i < d.places; ++i) d.digits[i] = char('0' + random_.Below(10));
        return d;
    }

    void DrawVector(Value& v, int count) {
        v.tight = random_.Chance(20);
        for (int i = 0; i < count; ++i) v.floats[i] = DrawFloat();
    }

    void DrawString(Value& v) {
        v.text.clear();
        const uint32_t words = 1 + random_.Below(4);
        for (uint32_t i = 0; i < words; ++i) {
            if (i) v.text += ' ';
            if (random_.Chance(3)) {
                v.text += kForeignWords[random_.Below(kForeignCount)];
            } else {
                v.text += kWords[random_.Below(kWordCount)];
            }
        }
        const uint32_t escape = random_.Below(100);
        if (escape < 6) {
            v.text += " \"";
            v.text += kWords[random_.Below(kWordCount)];
            v.text += '"';
        } else if (escape < 8) {
            v.text += "\r\n";
            v.text += kWords[random_.Below(kWordCount)];
        } else if (escape < 9) {
            v.text += "\t1";
        }
    }

    // One of the constants of `type`, in table order.
    const Constant* DrawConstant(Type type) {
        uint32_t count = 0;
        for (const Constant& c : kConstants) count += c.value.type == type;
        uint32_t pick = random_.Below(count);
        for (const Constant& c : kConstants) {
            if (c.value.type == type && pick-- == 0) return &c;
        }
        return nullptr;  // not reached: every type has constants
    }

    void Draw(Type type) {
        value_.type = type;
        value_.constant = nullptr;
        if (random_.Chance(10)) {
            value_.constant = DrawConstant(type);
            return;
        }
        switch (type) {
            case Type::kInt:
                DrawInt(value_);
                break;
            case Type::kFloat:
                value_.floats[0] = DrawFloat();
                break;
            case Type::kString:
                DrawString(value_);
                break;
            case Type::kVec3:
                DrawVector(value_, 3);
                break;
            case Type::kVec4:
                DrawVector(value_, 4);
                break;
        }
    }

    void Send(const Value& v, bool first) {
        for (SyntaxWriter* w : writers_) w->Param(v, first);
    }

    void Call(int depth, const Signature& s) {
        for (SyntaxWriter* w : writers_) w->BeginCall(depth, s.name);
        for (int i = 0; i < s.arity; ++i) {
            Draw(s.types[i]);
            Send(value_, i == 0);
        }
        ++counts_.keywords;
        counts_.values += std::size_t(s.arity);
    }

    void Comment(int depth, std::string_view text) {
        for (SyntaxWriter* w : writers_) w->Comment(depth, text);
    }

    // Statements at `depth` (1 inside an entity); blocks open while depth is
    // below `deepest`.
    void Block(int depth, int deepest) {
        for (SyntaxWriter* w : writers_) w->BeginBlock(depth);
        const uint32_t statements = depth == 1 ? 4 + random_.Below(8) : 1 + random_.Below(4);
        for (uint32_t i = 0; i < statements; ++i) {
            if (random_.Chance(8)) Comment(depth, kComments[random_.Below(kCommentCount)]);
            Call(depth, kComponents[random_.Below(kComponentCount)]);
            const bool tuned = random_.Chance(4);
            for (SyntaxWriter* w : writers_) w->EndParams(depth, tuned);
            // The first statement of a block that may go deeper always does, so
            // every entity reaches the depth it drew.
            if (depth < deepest && (i == 0 || random_.Chance(25))) Block(depth + 1, deepest);
            for (SyntaxWriter* w : writers_) w->EndCall(depth);
        }
        for (SyntaxWriter* w : writers_) w->EndBlock(depth);
    }

    void Entity(int index) {
        if (random_.Chance(5)) {
            std::string group = "/* ";
            group += kWords[random_.Below(kWordCount)];
            group += " group\r\n   placed in the second pass */";
            Comment(0, group);
        }
        for (SyntaxWriter* w : writers_) w->BeginCall(0, kEntity.name);
        Value name;
        name.type = Type::kString;
        name.text = kWords[random_.Below(kWordCount)];
        name.text += ' ';
        name.text += kWords[random_.Below(kWordCount)];
        name.text += ' ';
        AppendNumber(name.text, uint64_t(index));
        Send(name, true);
        Send(IntValue(uint64_t(index)), false);
        ++counts_.keywords;
        counts_.values += 2;
        for (SyntaxWriter* w : writers_) w->EndParams(0, false);
        Block(1, 1 + int(random_.Below(3)));  // entity level plus 1 to 3 more
        for (SyntaxWriter* w : writers_) w->EndCall(0);
    }

    Random random_;
    std::vector<SyntaxWriter*> writers_;
    Value value_;  // reused, so strings keep their capacity
    ScriptCounts counts_;
};

}  // namespace

std::string MakeScript(std::size_t target_bytes, uint64_t seed, ScriptCounts* counts) {
    ScriptSyntax script;
    script.out.reserve(target_bytes + target_bytes / 16 + 4096);
    const ScriptCounts made = ContentMaker(seed, {&script}).Make(target_bytes);
    if (counts) *counts = made;
    return std::move(script.out);
}

ScriptSet MakeScriptSet(std::size_t target_bytes, uint64_t seed) {
    ScriptSyntax script;
    JsonSyntax json;
    ConfigSyntax config;
    script.out.reserve(target_bytes + target_bytes / 16 + 4096);
    json.out.reserve(target_bytes + target_bytes / 2 + 4096);
    config.out.reserve(target_bytes + target_bytes / 2 + 4096);
    ScriptSet set;
    set.counts = ContentMaker(seed, {&script, &json, &config}).Make(target_bytes);
    set.script = std::move(script.out);
    set.json = std::move(json.out);
    set.config = std::move(config.out);
    return set;
}

std::string ToUtf16LeWithBom(const std::string& utf8) {
    std::string out;
    out.reserve(2 * utf8.size() + 2);
    out += '\xFF';
    out += '\xFE';
    auto unit = [&out](uint32_t u) {
        out += char(u & 0xFF);
        out += char(u >> 8);
    };
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = decode_utf8(p, utf8.size(), i);
        if (cp >= 0x10000) {
            unit(high_surrogate_of(cp));
            unit(low_surrogate_of(cp));
        } else {
            unit(cp);
        }
    }
    return out;
}

bool WriteFile(const std::string& path, const std::string& bytes, std::string* why) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        *why = "cannot create " + path;
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        *why = "cannot write " + path;
        return false;
    }
    return true;
}

std::string MakeNamesScript(NameKind kind, int names) {
    std::string text;
    char line[64];
    if (kind == NameKind::kConstants) text += "!k(i)\r\n";
    for (int n = 0; n < names; ++n) {
        std::snprintf(line, sizeof line,
                      kind == NameKind::kConstants ? "$c%07d(i, %d)\r\n" : "!k%07d(i)\r\n", n, n);
        text += line;
    }
    for (int n = 0; n < names; ++n) {
        std::snprintf(line, sizeof line,
                      kind == NameKind::kConstants ? "k(c%07d)\r\n" : "k%07d(%d)\r\n", n, n);
        text += line;
    }
    return text;
}

bool WriteIncludeTree(const std::string& dir, int includes, int constants, std::string* why) {
    std::error_code ec;
    std::filesystem::create_directories(dir + "/inc", ec);
    if (ec) {
        *why = "cannot create " + dir + "/inc: " + ec.message();
        return false;
    }
    char line[128];
    std::string main;
    std::snprintf(line, sizeof line, "// include benchmark: %d constants, %d includes\r\n",
                  constants, includes);
    main += line;
    main += "!item(s name, i value)\r\n";
    for (int c = 0; c < constants; ++c) {
        std::snprintf(line, sizeof line, "$k%05d(i, %d)\r\n", c, c);
        main += line;
    }
    for (int i = 0; i < includes; ++i) {
        std::snprintf(line, sizeof line, "!include(\"inc/f%05d.ini\")\r\n", i);
        main += line;
        std::snprintf(line, sizeof line, "// part %d\r\nitem(\"part %d\", k%05d)\r\n", i, i,
                      constants ? i % constants : 0);
        char name[64];
        std::snprintf(name, sizeof name, "/inc/f%05d.ini", i);
        if (!WriteFile(dir + name, line, why)) return false;
    }
    return WriteFile(dir + "/main.ini", main, why);
}

}  // namespace bench_gen
