// json_text.cpp - reading bodies, writing answers, texts made valid UTF-8.
#include "lsp/protocol/json_text.h"

#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "lsp/protocol/protocol_limits.h"
#include "support/unicode.h"

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of the \u escape at body[at] ('\\'), or -1 when none is there.
long EscapedUnit(const std::string& body, std::size_t at) {
    // The bound is tested before any byte is read, so a caller may pass a position at or past the
    // end, as the look-ahead for a second escape does.
    if (at + 6 > body.size() || body[at] != '\\' || body[at + 1] != 'u') return -1;
    long unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int d = HexDigit(body[i]);
        if (d < 0) return -1;
        // Four hex digits reach at most 0xFFFF, so a unit cannot be mistaken for the -1 of a
        // failure.
        unit = unit * 16 + d;
    }
    return unit;
}

// Every \u escape of a lone surrogate as \uFFFD, in place (the same length).
void ReplaceLoneSurrogateEscapes(std::string& body) {
    for (std::size_t i = body.find('\\'); i != std::string::npos; i = body.find('\\', i)) {
        const long unit = EscapedUnit(body, i);
        if (unit < 0) {
            i += 2;  // any other escape, "\\" included
            continue;
        }
        if (is_high_surrogate(char32_t(unit))) {
            const long next = EscapedUnit(body, i + 6);
            if (next >= 0 && is_low_surrogate(char32_t(next))) {
                i += 12;
                continue;
            }
        }
        if (is_surrogate(char32_t(unit))) body.replace(i + 2, 4, "FFFD");
        i += 6;
    }
}

// Surrogates D800 to DFFF written as UTF-8 are ED, then A0 to BF, then a continuation byte.
bool IsEncodedSurrogate(const unsigned char* in, std::size_t count, std::size_t i) {
    return i + 2 < count && in[i] == 0xED && in[i + 1] >= 0xA0 && in[i + 1] <= 0xBF &&
           (in[i + 2] & 0xC0) == 0x80;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        if (in[i] < 0x80) {
            ++i;
            continue;
        }
        const std::size_t at = i;
        // A genuine U+FFFD in the text takes three bytes, so the step of a single byte is what
        // marks a decoding error.
        if (decode_utf8(in, text.size(), i) == kReplacementCharacter && i == at + 1) return false;
    }
    return true;
}

std::string ValidUtf8(std::string_view text) {
    if (IsValidUtf8(text)) return std::string(text);
    static const char kReplacement[] = "\xEF\xBF\xBD";
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        // Tested before the decoder runs, so that the three bytes are consumed together and give
        // one replacement.
        if (IsEncodedSurrogate(in, text.size(), i)) {
            out += kReplacement;
            i += 3;
            continue;
        }
        if (decode_utf8(in, text.size(), i) == kReplacementCharacter && i == at + 1) {
            out += kReplacement;
        } else {
            // Good sequences are copied as they came, a real U+FFFD included.
            out.append(text.substr(at, i - at));
        }
    }
    return out;
}

bool ParseBody(std::string& body, rapidjson::Document* out, std::string* error) {
    // A raw NUL is no JSON anywhere; read in place it would end the text early.
    const std::size_t nul = body.find('\0');
    if (nul != std::string::npos) {
        *error = "Parse error: a NUL byte at offset " + std::to_string(nul);
        return false;
    }
    // Has to precede the parse, since RapidJSON refuses a high surrogate escape without its low
    // half and the whole message would fail.
    ReplaceLoneSurrogateEscapes(body);
    // The repair can lengthen the body, one bad byte becoming three, so it must be finished before
    // the parser is given a pointer into it. Error offsets below count in the repaired body.
    if (!IsValidUtf8(body)) body = ValidUtf8(body);
    // The parser writes decoded strings over the source text, so body no longer holds readable
    // JSON afterwards, even when parsing fails.
    out->ParseInsitu<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(
        body.data());
    if (!out->HasParseError()) return true;
    *error = std::string("Parse error: ") + rapidjson::GetParseError_En(out->GetParseError()) +
             " at offset " + std::to_string(out->GetErrorOffset());
    return false;
}

std::string Serialize(const JsonValue& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    const std::string_view text(buffer.GetString(), buffer.GetSize());
    // Every string was made valid on the way in; this is the last guard, and
    // replacing bytes above 0x7F never touches the JSON around them.
    return ValidUtf8(text);
}

JsonValue JsonString(std::string_view text, JsonAllocator& a) {
    // Passing the allocator makes RapidJSON copy the bytes, so neither the caller's text nor the
    // local repaired string has to outlive the value.
    if (IsValidUtf8(text)) return JsonValue(text.data(), rapidjson::SizeType(text.size()), a);
    const std::string valid = ValidUtf8(text);
    return JsonValue(valid.data(), rapidjson::SizeType(valid.size()), a);
}

std::string Echo(std::string_view text) {
    const std::size_t limit = protocol_limits::kMaxEchoedText;
    std::string_view shown = text.substr(0, limit);
    // Cut at a character: drop a sequence the bound split.
    if (text.size() > limit) {
        // If the bound falls after E2 82 of a three-byte character, cut steps back over 82 and
        // then over the lead byte E2, and both go.
        std::size_t cut = shown.size();
        while (cut > 0 && (static_cast<unsigned char>(shown[cut - 1]) & 0xC0) == 0x80) --cut;
        if (cut > 0 && static_cast<unsigned char>(shown[cut - 1]) >= 0xC0) --cut;
        // A split sequence leaves at most three bytes, so a longer step back means a run of stray
        // continuation bytes; those stay and are replaced below.
        if (cut + 4 > shown.size()) shown = shown.substr(0, cut);
    }
    std::string out = ValidUtf8(shown);
    for (char& c : out) {
        // Newlines are covered too, so a client's text cannot break a log line in two.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    if (text.size() > limit) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

const JsonValue& Member(const JsonValue& object, const char* name) {
    // The shared null outlives every call, so the returned reference stays valid and lookups can
    // be chained through absent members. A missing member and an explicit null look the same to
    // the caller.
    static const JsonValue kNull;
    if (!object.IsObject()) return kNull;
    const auto it = object.FindMember(name);
    return it == object.MemberEnd() ? kNull : it->value;
}

const JsonValue& ParamReader::Object(const JsonValue& in, const char* name) {
    const JsonValue& v = Member(in, name);
    // The value is returned even after a failure. Reads from it then see null members, and Fail
    // keeps the first message, so a handler can read its parameters in a row and check ok() once.
    if (!v.IsObject()) Fail(std::string("'") + name + "' must be an object");
    return v;
}

std::string_view ParamReader::String(const JsonValue& in, const char* name) {
    const JsonValue& v = Member(in, name);
    if (!v.IsString()) Fail(std::string("'") + name + "' must be a string");
    // The view points into the document's own storage and lasts no longer than that; after a
    // failure it is empty.
    return StringOf(v);
}

std::uint32_t ParamReader::Uint(const JsonValue& in, const char* name) {
    const JsonValue& v = Member(in, name);
    // Accepts 0 to 4294967295; -1, 1.5 and 4294967296 fail. The 0 returned then is also a legal
    // value, so ok() has to tell them apart.
    if (!v.IsUint()) {
        Fail(std::string("'") + name + "' must be a non-negative integer");
        return 0;
    }
    return v.GetUint();
}

// A pointer lets the caller tell a missing list from an empty one, which is valid.
const JsonValue* ParamReader::Array(const JsonValue& in, const char* name) {
    const JsonValue& v = Member(in, name);
    if (!v.IsArray()) {
        Fail(std::string("'") + name + "' must be a list");
        return nullptr;
    }
    return &v;
}
