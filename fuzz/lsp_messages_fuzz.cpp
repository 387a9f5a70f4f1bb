// Fuzzes the language server's message handling.
//
// Input, by its first byte:
// - even: the rest is a raw byte stream, read by the frame reader and every
//   message handed to the server (frames, headers, JSON, methods, params);
// - odd: the rest drives an initialized server with one open document (and a
//   file it includes) through a sequence of operations, three bytes of kind
//   and position each, then text: edits at any range in any order (beyond the
//   text too), hover, definition, completion, signature help and symbols at
//   any position, settings changes.
//
// Properties: no crash, leak, hang or out-of-bounds read; every answer the
// server writes is one JSON object of valid UTF-8.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

#include "fuzz/quiet_log.h"
#include "lsp/language_server.h"

namespace {

void CheckAnswer(const std::string& body) {
    rapidjson::Document d;
    d.Parse(body.data(), body.size());
    if (d.HasParseError() || !d.IsObject() || !IsValidUtf8(body)) std::abort();
}

void CheckFrame(const std::string& frame) {
    const std::size_t blank = frame.find("\r\n\r\n");
    if (blank == std::string::npos) std::abort();
    CheckAnswer(frame.substr(blank + 4));
}

std::string Quote(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += char(c);  // bytes that are no UTF-8 too: the server mends them
        }
    }
    return out + "\"";
}

std::string Position(unsigned line, unsigned character) {
    return "{\"line\":" + std::to_string(line) + ",\"character\":" + std::to_string(character) +
           "}";
}

constexpr char kUri[] = "file:///fuzz/root/a.ini";

void Handle(LanguageServer& server, std::string message) {
    server.Handle(message);
}

void RunRaw(std::string_view input) {
    Serve(
        [&input](char* out, std::size_t room) {
            const std::size_t n = std::min(room, input.size());
            std::memcpy(out, input.data(), n);
            input.remove_prefix(n);
            return n;
        },
        CheckFrame, [](const std::string&) {}, 4096);
}

void RunOperations(std::string_view input) {
    LanguageServer server(CheckAnswer, [](const std::string&) {});
    Handle(
        server,
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"rootUri":"file:///fuzz/root",)"
        R"("initializationOptions":{"entries":["a.ini"],"variables":[{"name":"q","type":"int","value":2}]}}})");
    Handle(server,
           R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":")" +
               std::string(kUri) +
               R"(","version":1,"text":"!a(i, f)\n$c(f, 1)\n!include(\"b.ini\")\na(1, c)\n"}}})");
    Handle(
        server,
        R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///fuzz/root/b.ini","version":1,"text":"a(2, c) {\n}\n"}}})");
    int id = 2;
    while (input.size() >= 3) {
        const unsigned kind = uint8_t(input[0]) % 8;
        const unsigned line = uint8_t(input[1]) % 16;
        const unsigned column = uint8_t(input[2]) % 64;
        input.remove_prefix(3);
        // The text of an edit: up to the next 0xFF byte.
        const std::size_t cut = input.find('\xFF');
        const std::string_view text = input.substr(0, cut);
        input.remove_prefix(cut == std::string_view::npos ? input.size() : cut + 1);
        const std::string doc =
            std::string("{\"uri\":\"") + kUri + "\",\"version\":" + std::to_string(id) + "}";
        const std::string at =
            "\"textDocument\":" + doc + ",\"position\":" + Position(line, column);
        static const char* const kFeatures[] = {"hover", "definition", "completion",
                                                "signatureHelp"};
        std::string message;
        switch (kind) {
            case 0:
            case 1:
                message =
                    R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":)" +
                    doc + R"(,"contentChanges":[{"range":{"start":)" + Position(line, column) +
                    ",\"end\":" + Position(text.empty() ? 0 : uint8_t(text[0]) % 16, column / 2) +
                    "},\"text\":" + Quote(text) + "}]}}";
                break;
            case 2:
            case 3:
            case 4:
            case 5:
                message = R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
                          R"(,"method":"textDocument/)" + kFeatures[kind - 2] + "\",\"params\":{" +
                          at + "}}";
                break;
            case 6:
                message = R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
                          R"(,"method":"textDocument/documentSymbol","params":{"textDocument":)" +
                          doc + "}}";
                break;
            default:
                message =
                    R"({"jsonrpc":"2.0","method":"workspace/didChangeConfiguration","params":{"settings":{"cblparse":{"variables":[{"name":"q","type":"int","value":)" +
                    std::to_string(int(line) - 8) + R"(}],"entries":[)" +
                    (column & 1 ? "\"a.ini\"" : "") + "]}}}}";
                break;
        }
        Handle(server, message);
        ++id;
    }
    Handle(server, R"({"jsonrpc":"2.0","id":0,"method":"shutdown"})");
    Handle(server, R"({"jsonrpc":"2.0","method":"exit"})");
    if (!server.Exited() || server.ExitCode() != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        RunOperations(input);
    } else {
        RunRaw(input);
    }
    return 0;
}
