// The language server's framing: messages read whole whatever the pieces the
// stream delivers, broken and oversize headers refused and the stream read on
// from the next header.
#include "tools/lsp/frame_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tools/lsp/lsp_limits.h"

namespace {

// Messages and problems are kept in separate lists, each in order of arrival; how the two
// interleave is not recorded.
struct Read {
    std::vector<std::string> messages;
    std::vector<std::string> problems;
};

// Everything the reader makes of `input`, delivered `piece` bytes at a time.
Read ReadAll(const std::string& input, std::size_t piece) {
    std::size_t at = 0;
    FrameReader reader([&](char* out, std::size_t room) {
        // Never more than the reader has room for, nor more than is left. Once the input is used
        // up this gives 0, which tells the reader that the stream has ended.
        const std::size_t n = std::min({room, piece, input.size() - at});
        std::memcpy(out, input.data() + at, n);
        at += n;
        return n;
    });
    Read read;
    std::string body, problem;
    // A refused message does not stop the loop, only kEnd does, so what follows a bad header is
    // read too.
    for (;;) {
        const FrameResult r = reader.Next(&body, &problem);
        if (r == FrameResult::kEnd) return read;
        if (r == FrameResult::kMessage) {
            read.messages.push_back(body);
        } else {
            read.problems.push_back(problem);
        }
    }
}

// The length counts the body's bytes alone: "{}" gives "Content-Length: 2", a blank line, then the
// body.
std::string Frame(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> messages;
    std::vector<std::string> problems;
};

TEST(FrameReader, ReadsMessagesAndResynchronisesAfterBadOnes) {
    // One byte above the limit, the smallest length that must be refused.
    const std::string over = std::to_string(lsp_limits::kMaxContentLength + 1);
    // Most bad inputs end in a good frame with its own number, which shows that reading resumed. A
    // refused header's leftover body has no line break, so the next header starts in mid-line, as
    // in "zzContent-Length: 1", and must still be found. A message cut off by the end gives
    // neither a message nor a problem.
    const std::vector<Case> cases = {
        {"two messages", Frame("{}") + Frame("[1]"), {"{}", "[1]"}, {}},
        {"header names in any case, other headers read over",
         "content-LENGTH: 2\r\nContent-Type: x\r\n\r\n{}",
         {"{}"},
         {}},
        {"a body holding CR LF CR LF", Frame("a\r\n\r\nb"), {"a\r\n\r\nb"}, {}},
        {"an empty body", Frame(""), {""}, {}},
        {"no Content-Length",
         "Content-Type: x\r\n\r\n{}" + Frame("1"),
         {"1"},
         {"no Content-Length header"}},
        {"a length that is no number",
         "Content-Length: 1x\r\n\r\nzz" + Frame("2"),
         {"2"},
         {"Content-Length is not a number"}},
        {"garbage before a message",
         "junk\r\n\r\n" + Frame("3"),
         {"3"},
         {"header line without ':'"}},
        {"a length over the bound: its body never read",
         "Content-Length: " + over + "\r\n\r\n{\"x\":1}" + Frame("4"),
         {"4"},
         {"Content-Length " + over + " exceeds the limit of " +
          std::to_string(lsp_limits::kMaxContentLength) + " bytes; the message is skipped"}},
        {"a header line over the bound",
         "X: " + std::string(lsp_limits::kMaxHeaderLineLength, 'a') + "\r\n\r\n" + Frame("5"),
         {"5"},
         {"header line too long"}},
        {"a message cut by the end of the stream",
         Frame("6") + "Content-Length: 9\r\n\r\n{",
         {"6"},
         {}},
    };
    for (const Case& c : cases) {
        // Pieces of 1 split every CR LF and every header name; 3 puts the cuts at other places;
        // 4096 can hand over several frames at once. The results must not depend on it.
        for (std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(4096)}) {
            const Read read = ReadAll(c.input, piece);
            EXPECT_EQ(read.messages, c.messages) << c.what << ", pieces of " << piece;
            EXPECT_EQ(read.problems, c.problems) << c.what << ", pieces of " << piece;
        }
    }
}

}  // namespace
