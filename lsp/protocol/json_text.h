// json_text.h - the JSON of the protocol (RapidJSON): reading a message body,
// writing an answer, and the texts that pass between them.
//
// Contract:
// - ParseBody reads a body in place (its strings point into it, so it must
//   outlive the document). Before parsing, a \u escape of a lone surrogate
//   becomes \uFFFD (a client written in JavaScript sends "\ud800" for a lone
//   one) and a byte sequence that is no UTF-8 becomes U+FFFD: a text with
//   such a character loses that character only, never the message. Nesting
//   costs no stack (iterative parse).
// - Every string that goes into an answer passes through JsonString, and
//   Serialize checks the whole body once more: what the server writes is
//   valid UTF-8, whatever the files it read hold.
// - Echo bounds a client's text (a method name, a URI) before it is repeated
//   in an error or a log line: at most protocol_limits::kMaxEchoedText bytes,
//   cut at a character, control characters shown as '?'.
// - ParamReader reads a message's parameters; the first one of the wrong
//   shape names the -32602 answer. Strings keep every byte (an embedded NUL
//   included), so "shutdown\u0000x" is never "shutdown".
#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <string_view>

using JsonAllocator = rapidjson::MemoryPoolAllocator<>;
using JsonValue = rapidjson::Value;

// Reads `body` (changed in place) into `out`; false with a message when it
// is no JSON.
bool ParseBody(std::string& body, rapidjson::Document* out, std::string* error);

// The body of an answer or notification, valid UTF-8.
std::string Serialize(const JsonValue& value);

bool IsValidUtf8(std::string_view text);
// `text` with each sequence that is no UTF-8 (a lone surrogate's three bytes
// counting as one) replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

// A JSON string of `text`, made valid UTF-8.
JsonValue JsonString(std::string_view text, JsonAllocator& a);

// A client's text, bounded for an error message or a log line.
std::string Echo(std::string_view text);

// A member of an object, or a null value when `object` is no object or lacks
// it.
const JsonValue& Member(const JsonValue& object, const char* name);
// A JSON string's bytes, all of them.
inline std::string_view StringOf(const JsonValue& v) {
    return v.IsString() ? std::string_view(v.GetString(), v.GetStringLength()) : std::string_view();
}

class ParamReader {
public:
    const JsonValue& Object(const JsonValue& in, const char* name);
    std::string_view String(const JsonValue& in, const char* name);
    std::uint32_t Uint(const JsonValue& in, const char* name);
    // A list, or null (after the error) when the member is none.
    const JsonValue* Array(const JsonValue& in, const char* name);
    // What was wrong first; empty when all was well.
    const std::string& why() const { return why_; }
    bool ok() const { return why_.empty(); }
    void Fail(std::string why) {
        if (why_.empty()) why_ = std::move(why);
    }

private:
    std::string why_;
};
