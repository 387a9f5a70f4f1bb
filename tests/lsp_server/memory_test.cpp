// cblparse-lsp's memory follows the text it is given: the growth of the
// process's peak while the server reads a session, against the size of the
// text the session carries. Each test runs in a process of its own (ctest),
// so the peak is this session's.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "lsp/language_server.h"
#include "lsp/workspace/file_uri.h"

// Freed blocks held back by the address sanitizer count as resident: keep
// few of them, so that the peak is what the server holds.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=4";
}

namespace {

std::size_t PeakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return std::size_t(usage.ru_maxrss) / 1024;  // KiB on Linux
}

// A JSON string of `text`, appended in place (the texts here need only
// newlines and quotes escaped).
void AppendQuoted(std::string* out, const std::string& text) {
    *out += '"';
    for (char c : text) {
        if (c == '\n') {
            *out += "\\n";
        } else {
            if (c == '"') *out += '\\';
            *out += c;
        }
    }
    *out += '"';
}

// Appends one frame holding `before`, then `text` quoted, then `after`,
// without a copy of the body.
void AppendFrame(std::string* out, const std::string& before, const std::string* text,
                 const std::string& after) {
    std::size_t length = before.size() + after.size();
    if (text) {
        length += 2 + text->size();
        for (char c : *text) length += c == '\n' || c == '"';
    }
    *out += "Content-Length: " + std::to_string(length) + "\r\n\r\n" + before;
    if (text) AppendQuoted(out, *text);
    *out += after;
}

struct Session {
    std::string input;
    std::size_t replies = 0;
    std::size_t biggest_reply = 0;
    std::string log;
    int status = -1;

    Session() { input.reserve(std::size_t(8) << 20); }
    // Runs the session; the peak's growth in MiB.
    std::size_t Run() {
        AppendFrame(&input, R"({"jsonrpc":"2.0","id":999,"method":"shutdown"})", nullptr, "");
        AppendFrame(&input, R"({"jsonrpc":"2.0","method":"exit"})", nullptr, "");
        const std::size_t before = PeakMiB();
        std::size_t at = 0;
        status = Serve(
            [&](char* buffer, std::size_t room) {
                const std::size_t n = std::min(room, input.size() - at);
                std::memcpy(buffer, input.data() + at, n);
                at += n;
                return n;
            },
            [&](const std::string& frame) {
                ++replies;
                biggest_reply = std::max(biggest_reply, frame.size());
            },
            [&](const std::string& line) { log += line.substr(0, 300) + "\n"; });
        const std::size_t grown = PeakMiB() - before;
        ::testing::Test::RecordProperty("peak_growth_mib", std::to_string(grown));
        return grown;
    }
};

const std::string kInit = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})";

std::string Open(const std::string& uri) {
    return R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":")" +
           uri + R"(","languageId":"cblscript","version":1,"text":)";
}

TEST(ServerMemory, AHugeMethodNameCostsNoMoreThanItsMessage) {
    Session s;
    const std::size_t name = std::size_t(100) << 20;
    s.input.reserve(name + 4096);
    AppendFrame(&s.input, kInit, nullptr, "");
    const std::string head = R"({"jsonrpc":"2.0","id":2,"method":")";
    s.input += "Content-Length: " + std::to_string(head.size() + name + 2) + "\r\n\r\n" + head;
    s.input.append(name, 'm');
    s.input += "\"}";
    const std::size_t grown = s.Run();
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.replies, 3u);
    EXPECT_LT(s.biggest_reply, 1024u);  // the name is not echoed whole
    // The body is held once as read and once as parsed: not hundreds of MiB.
    EXPECT_LT(grown, 250u) << "MiB";
}

// A big document in nested blocks: each call's outline entry is bounded,
// not the text of everything it holds.
TEST(ServerMemory, TheOutlineOfALargeDocumentFollowsItsText) {
    Session s;
    std::string text = "!group(s)\n!say(s, i)\n";
    for (int depth = 0; depth < 100; ++depth) {
        text += "group(\"level\") {\n";
        for (int i = 0; i < 400; ++i) text += "    say(\"some words\", 12345)\n";
    }
    text += std::string(100, '}') + "\n";
    const std::string uri = UriOfPath("/nonexistent-cblparse-lsp/big.ini");
    AppendFrame(&s.input, kInit, nullptr, "");
    AppendFrame(&s.input, Open(uri), &text, "}}}");
    AppendFrame(
        &s.input,
        R"({"jsonrpc":"2.0","id":2,"method":"textDocument/documentSymbol","params":{"textDocument":{"uri":")" +
            uri + R"("}}})",
        nullptr, "");
    const std::size_t mib = text.size() >> 20;
    const std::size_t grown = s.Run();
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.replies, 4u);  // initialize, diagnostics, outline, shutdown
    EXPECT_LT(grown, 100 * mib + 64) << "MiB for " << mib << " MiB of text";
}

// A document grown by many edits holds its final text, not every one before.
TEST(ServerMemory, EditsThatGrowADocumentCostWhatItsTextCosts) {
    Session s;
    const std::string uri = UriOfPath("/nonexistent-cblparse-lsp/grow.ini");
    const std::string start = "!say(s, i)\n";
    AppendFrame(&s.input, kInit, nullptr, "");
    AppendFrame(&s.input, Open(uri), &start, "}}}");
    std::string piece;
    while (piece.size() < 64 * 1024) piece += "say(\"some words\", 12345)\n";
    const int edits = 16;
    for (int i = 0; i < edits; ++i) {
        const std::string at = std::to_string(1 + i * std::count(piece.begin(), piece.end(), '\n'));
        AppendFrame(
            &s.input,
            R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":")" +
                uri + R"(","version":)" + std::to_string(i + 2) +
                R"(},"contentChanges":[{"range":{"start":{"line":)" + at +
                R"(,"character":0},"end":{"line":)" + at + R"(,"character":0}},"text":)",
            &piece, "}]}}");
    }
    const std::size_t mib = (edits * piece.size() + (1 << 20) - 1) >> 20;
    const std::size_t grown = s.Run();
    EXPECT_EQ(s.status, 0);
    EXPECT_LT(grown, 100 * mib + 64) << "MiB for " << mib << " MiB of text";
}

}  // namespace
