// The language server's framing: messages read whole whatever the pieces the
// stream delivers; junk between messages, broken and oversize headers cost
// no valid message.
#include "lsp/protocol/framing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Messages and problems are kept in separate lists, each in the order of arrival; how the two
// interleave is not recorded.
struct Read {
    std::vector<std::string> messages;
    std::vector<std::string> problems;
};

// Small enough that a body of 65 bytes already crosses it.
constexpr std::size_t kLimit = 64;

// Everything a reader bounded to kLimit makes of `input`, delivered `piece`
// bytes at a time.
Read ReadAll(const std::string& input, std::size_t piece) {
    std::size_t at = 0;
    FrameReader reader(
        [&](char* out, std::size_t room) {
            // The smallest of three bounds: the room in the reader's buffer, the piece to be
            // simulated and what is left of the input. Once the input is used up this is 0, which
            // the reader takes as the end of the stream.
            const std::size_t n = std::min({room, piece, input.size() - at});
            std::memcpy(out, input.data() + at, n);
            at += n;
            return n;
        },
        kLimit);
    Read read;
    std::string body, problem;
    // Only the end of the stream stops the loop. A problem is noted and reading goes on, which is
    // how the cases see whether the messages behind the junk still arrive.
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

std::string Frame(const std::string& body) {
    return FrameOf(body);
}

// Both lists are compared whole, so a missing problem, or one reported twice for the same junk,
// fails a case just as a lost message does.
struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> messages;
    std::vector<std::string> problems;
};

const char kNoLength[] = "no Content-Length header";

TEST(FrameReader, ReadsEveryValidMessageWhateverSurroundsIt) {
    // One byte over the limit, the smallest body that must be refused.
    const std::string over(kLimit + 1, 'o');
    const std::string oversize_problem = "Content-Length " + std::to_string(kLimit + 1) +
                                         " exceeds the limit of " + std::to_string(kLimit) +
                                         " bytes; the message is skipped";
    // An oversize body that holds a whole frame of its own: never a message.
    std::string hiding = Frame("evil");
    // Padded to exactly the 65 bytes its header announces, so that the next real frame starts
    // right behind it. The inner frame must not be longer than that, or the unsigned subtraction
    // would wrap around.
    hiding += std::string(kLimit + 1 - hiding.size(), ' ');
    // Junk without a line end is the hard case. In `{}}}` the two surplus braces stick to the next
    // header line, so its name is no longer Content-Length and the block has no length; the reader
    // must report that and still find the message hidden in the line. An oversize body is the
    // opposite: it is passed over by its length, so what looks like a frame inside it is ignored.
    const std::vector<Case> cases = {
        {"two messages", Frame("{}") + Frame("[1]"), {"{}", "[1]"}, {}},
        {"header names in any case, other headers read over",
         "content-LENGTH: 2\r\nContent-Type: x\r\n\r\n{}",
         {"{}"},
         {}},
        {"another header first", "Content-Type: x\r\nContent-Length: 1\r\n\r\nq", {"q"}, {}},
        {"a body holding CR LF CR LF", Frame("a\r\n\r\nb"), {"a\r\n\r\nb"}, {}},
        {"an empty body", Frame(""), {""}, {}},
        {"stray blank lines between messages",
         Frame("a") + "\r\n\n\r\n" + Frame("b"),
         {"a", "b"},
         {}},
        {"no Content-Length", "Content-Type: x\r\n\r\n{}" + Frame("1"), {"1"}, {kNoLength}},
        {"a length that is no number",
         "Content-Length: 1x\r\n\r\nzz" + Frame("2"),
         {"2"},
         {"Content-Length is not a number"}},
        {"garbage before a message",
         "junk\r\n\r\n" + Frame("3"),
         {"3"},
         {"header line without ':'"}},
        {"a stray byte after a body", Frame("{}") + "x" + Frame("[1]"), {"{}", "[1]"}, {kNoLength}},
        {"a stray line after a body",
         Frame("a") + "junk\r\n" + Frame("b"),
         {"a", "b"},
         {"header line without ':'"}},
        {"a body longer than its header said",
         "Content-Length: 2\r\n\r\n{}}}" + Frame("c"),
         {"{}", "c"},
         {kNoLength}},
        {"an oversize body is read over by its length",
         "Content-Length: " + std::to_string(kLimit + 1) + "\r\n\r\n" + over + Frame("4"),
         {"4"},
         {oversize_problem}},
        {"a frame inside an oversize body starts no message",
         "Content-Length: " + std::to_string(kLimit + 1) + "\r\n\r\n" + hiding + Frame("5"),
         {"5"},
         {oversize_problem}},
        {"an oversize message cut by the end of the stream",
         Frame("6") + "Content-Length: 999999\r\n\r\n" + Frame("lost"),
         {"6"},
         {"Content-Length 999999 exceeds the limit of " + std::to_string(kLimit) +
          " bytes; the message is skipped"}},
        {"a header line over the bound",
         "X: " + std::string(protocol_limits::kMaxHeaderLineLength, 'a') + "\r\n\r\n" + Frame("7"),
         {"7"},
         {"header line too long"}},
        {"a line over the bound that never ends, then a message",
         std::string(3 * protocol_limits::kMaxHeaderLineLength, 'a') + Frame("8"),
         {"8"},
         {"header line too long"}},
        {"too many header lines",
         [] {
             std::string s;
             // The `<=` writes one line more than the bound allows.
             for (std::size_t i = 0; i <= protocol_limits::kMaxHeaderLines; ++i) s += "X: y\r\n";
             return s + "\r\n" + Frame("9");
         }(),
         {"9"},
         {"too many header lines"}},
        {"a message cut by the end of the stream",
         Frame("10") + "Content-Length: 9\r\n\r\n{",
         {"10"},
         {}},
    };
    for (const Case& c : cases) {
        // Pieces of one byte put a break at every place, also between CR and LF and inside a
        // header name. Pieces of 1 MiB in effect let the reader's own room decide how much it gets
        // at once.
        for (std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(1 << 20)}) {
            const Read read = ReadAll(c.input, piece);
            EXPECT_EQ(read.messages, c.messages) << c.what << ", pieces of " << piece;
            EXPECT_EQ(read.problems, c.problems) << c.what << ", pieces of " << piece;
        }
    }
}

TEST(FrameReader, ABodyBiggerThanTheReadChunkArrivesWhole) {
    // Three full chunks and 5 bytes more, so the body needs several reads and does not end on a
    // chunk boundary.
    const std::string big(3 * protocol_limits::kReadChunk + 5, 'b');
    std::size_t at = 0;
    // The second frame shows that bytes read beyond the end of the big body are kept for the next
    // message.
    const std::string input = Frame(big) + Frame("after");
    // No limit is passed, so the reader's default bound applies and must let this body through.
    FrameReader reader([&](char* out, std::size_t room) {
        const std::size_t n = std::min(room, input.size() - at);
        std::memcpy(out, input.data() + at, n);
        at += n;
        return n;
    });
    std::string body, problem;
    ASSERT_EQ(reader.Next(&body, &problem), FrameResult::kMessage);
    EXPECT_EQ(body, big);
    ASSERT_EQ(reader.Next(&body, &problem), FrameResult::kMessage);
    EXPECT_EQ(body, "after");
    // With both frames used up the callback returns 0, and the reader must say that the stream has
    // ended instead of reporting a problem.
    EXPECT_EQ(reader.Next(&body, &problem), FrameResult::kEnd);
}

}  // namespace
