// script_gen.cpp - the benchmark scripts: realistic entity definitions and the
// include tree.
#include "bench/gen/script_gen.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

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

// Constants defined at the top, by type; values then use them by name.
const char* const kIntConstants[] = {"max_health", "default_layer", "team_red"};
const char* const kFloatConstants[] = {"gravity", "fade_distance", "default_volume"};
const char* const kStringConstants[] = {"model_root", "default_cue"};
const char* const kVec3Constants[] = {"origin", "up"};
const char* const kVec4Constants[] = {"white", "warm_light", "identity_rotation"};

const char* const kConstantDefinitions =
    "$max_health(i, 100)\r\n"
    "$default_layer(i, 3)\r\n"
    "$team_red(i, 1)\r\n"
    "$gravity(f, 9.81)\r\n"
    "$fade_distance(f, 250.0)\r\n"
    "$default_volume(f, 0.8)\r\n"
    "$model_root(s, \"data/models/\")\r\n"
    "$default_cue(s, \"ambient wind\")\r\n"
    "$origin(v3, [0, 0, 0])\r\n"
    "$up(v3, [0, 1, 0])\r\n"
    "$white(v4, [1, 1, 1, 1])\r\n"
    "$warm_light(V4, [1.0, 0.85, 0.6, 1.0])\r\n"
    "$identity_rotation(v4, [0, 0, 0, 1])\r\n";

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

class ScriptWriter {
public:
    explicit ScriptWriter(uint64_t seed) : random_(seed) {}

    std::string Make(std::size_t target, ScriptCounts* counts) {
        out_.reserve(target + target / 16 + 4096);
        out_ += "// Harrowmere data script: entity, light and spawn definitions.\r\n";
        out_ += "// Generated for the parser benchmarks; every run gives the same bytes.\r\n\r\n";
        Declare(kEntity);
        for (const Signature& s : kComponents) Declare(s);
        out_ += "\r\n";
        out_ += kConstantDefinitions;
        out_ += "\r\n";
        int entity = 0;
        while (out_.size() < target) Entity(entity++);
        if (counts) *counts = counts_;
        return std::move(out_);
    }

private:
    void Declare(const Signature& s) {
        out_ += '!';
        out_ += s.name;
        out_ += '(';
        out_ += s.declared;
        out_ += ")\r\n";
    }

    void Indent(int depth) { out_.append(std::size_t(depth), '\t'); }

    void Number(uint64_t n) {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = char('0' + n % 10);
            n /= 10;
        } while (n);
        while (count) out_ += digits[--count];
    }

    void Int() {
        if (random_.Chance(8)) out_ += '-';
        const uint32_t size = random_.Below(100);
        if (size < 60) {
            Number(random_.Below(100));
        } else if (size < 92) {
            Number(random_.Below(100000));
        } else {
            Number(random_.Below(1000000000));
        }
    }

    void Float() {
        if (random_.Chance(15)) out_ += '-';
        Number(random_.Chance(70) ? random_.Below(10) : random_.Below(2000));
        if (random_.Chance(8)) return;  // whole numbers are floats too
        out_ += '.';
        const uint32_t places = 1 + random_.Below(4);
        for (uint32_t i = 0; i < places; ++i) out_ += char('0' + random_.Below(10));
    }

    void Vector(int count) {
        const bool tight = random_.Chance(20);
        out_ += '[';
        for (int i = 0; i < count; ++i) {
            if (i) out_ += tight ? "," : ", ";
            Float();
        }
        out_ += ']';
    }

    void String() {
        out_ += '"';
        const uint32_t words = 1 + random_.Below(4);
        for (uint32_t i = 0; i < words; ++i) {
            if (i) out_ += ' ';
            if (random_.Chance(3)) {
                out_ += kForeignWords[random_.Below(kForeignCount)];
            } else {
                out_ += kWords[random_.Below(kWordCount)];
            }
        }
        const uint32_t escape = random_.Below(100);
        if (escape < 6) {
            out_ += " \\\"";
            out_ += kWords[random_.Below(kWordCount)];
            out_ += "\\\"";
        } else if (escape < 8) {
            out_ += "\\n";
            out_ += kWords[random_.Below(kWordCount)];
        } else if (escape < 9) {
            out_ += "\\t1";
        }
        out_ += '"';
    }

    template <std::size_t N>
    void Constant(const char* const (&names)[N]) {
        out_ += names[random_.Below(uint32_t(N))];
    }

    void Value(Type type) {
        const bool by_name = random_.Chance(10);
        switch (type) {
            case Type::kInt:
                by_name ? Constant(kIntConstants) : Int();
                break;
            case Type::kFloat:
                by_name ? Constant(kFloatConstants) : Float();
                break;
            case Type::kString:
                by_name ? Constant(kStringConstants) : String();
                break;
            case Type::kVec3:
                by_name ? Constant(kVec3Constants) : Vector(3);
                break;
            case Type::kVec4:
                by_name ? Constant(kVec4Constants) : Vector(4);
                break;
        }
    }

    void Call(const Signature& s) {
        out_ += s.name;
        out_ += '(';
        for (int i = 0; i < s.arity; ++i) {
            if (i) out_ += ", ";
            Value(s.types[i]);
        }
        out_ += ')';
        ++counts_.keywords;
        counts_.values += std::size_t(s.arity);
    }

    // Statements at `depth` (1 inside an entity); blocks open while depth is
    // below `deepest`.
    void Block(int depth, int deepest) {
        Indent(depth - 1);
        out_ += "{\r\n";
        const uint32_t statements = depth == 1 ? 4 + random_.Below(8) : 1 + random_.Below(4);
        for (uint32_t i = 0; i < statements; ++i) {
            if (random_.Chance(8)) {
                Indent(depth);
                out_ += kComments[random_.Below(kCommentCount)];
                out_ += "\r\n";
            }
            Indent(depth);
            Call(kComponents[random_.Below(kComponentCount)]);
            if (random_.Chance(4)) out_ += "  // tuned";
            out_ += "\r\n";
            // The first statement of a block that may go deeper always does, so
            // every entity reaches the depth it drew.
            if (depth < deepest && (i == 0 || random_.Chance(25))) Block(depth + 1, deepest);
        }
        Indent(depth - 1);
        out_ += "}\r\n";
    }

    void Entity(int index) {
        if (random_.Chance(5)) {
            out_ += "/* ";
            out_ += kWords[random_.Below(kWordCount)];
            out_ += " group\r\n   placed in the second pass */\r\n";
        }
        out_ += "entity(\"";
        out_ += kWords[random_.Below(kWordCount)];
        out_ += ' ';
        out_ += kWords[random_.Below(kWordCount)];
        out_ += ' ';
        Number(uint64_t(index));
        out_ += "\", ";
        Number(uint64_t(index));
        out_ += ")\r\n";
        ++counts_.keywords;
        counts_.values += 2;
        Block(1, 1 + int(random_.Below(3)));  // entity level plus 1 to 3 more
        out_ += "\r\n";
    }

    Random random_;
    std::string out_;
    ScriptCounts counts_;
};

}  // namespace

std::string MakeScript(std::size_t target_bytes, uint64_t seed, ScriptCounts* counts) {
    return ScriptWriter(seed).Make(target_bytes, counts);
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
    const std::size_t n = utf8.size();
    // The generator writes only well-formed UTF-8, so no checks beyond lengths.
    for (std::size_t i = 0; i < n;) {
        uint32_t cp = p[i];
        int extra = cp < 0x80 ? 0 : cp < 0xE0 ? 1 : cp < 0xF0 ? 2 : 3;
        if (extra) cp &= 0x3Fu >> extra;
        ++i;
        for (; extra > 0 && i < n; --extra, ++i) cp = (cp << 6) | (p[i] & 0x3F);
        if (cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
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
