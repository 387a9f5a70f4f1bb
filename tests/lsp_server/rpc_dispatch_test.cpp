// JSON-RPC over the protocol: the answers to bad messages, the lifecycle, a
// method looked up by all its bytes, and every answer valid UTF-8 whatever
// the client sent.
#include "lsp/protocol/rpc_dispatch.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <string>
#include <vector>

namespace {

// Drives the dispatcher with raw JSON-RPC bodies and checks what it hands to its send and log
// callbacks. Harness gathers both outputs in vectors: Send passes one body to Handle and parses
// the answer, Code reduces that answer to an error number, and the free function Request pastes
// JSON fragments into a body. State carries over from one message to the next within a Harness, so
// the order of the bodies matters, and tests call Initialize before the requests they expect to be
// served.
struct Harness {
    std::vector<std::string> sent;
    std::vector<std::string> log;
    // Both callbacks capture this, so a Harness must stay where it was built. rpc is declared
    // after the two vectors, so they exist before it and outlive it.
    Dispatcher rpc{[this](const std::string& body) { sent.push_back(body); },
                   [this](const std::string& line) { log.push_back(line); }};

    Harness() {
        // Echoes its parameter "text"; "bad" answers -32602.
        rpc.On("test/echo", [](const JsonValue& params, JsonAllocator& a) {
            ParamReader p;
            const std::string_view text = p.String(params, "text");
            if (!p.ok()) return Outcome::BadParams(p.why());
            return Outcome::Result(JsonString(text, a));
        });
    }
    // The last answer, parsed.
    rapidjson::Document Send(std::string body) {
        // The count tells a new answer from an old one; without it a message that gets no answer
        // would seem to have got the last one again.
        const std::size_t before = sent.size();
        rpc.Handle(body);
        rapidjson::Document d;
        if (sent.size() == before) return d;  // no answer: null
        d.Parse(sent.back().data(), sent.back().size());
        EXPECT_FALSE(d.HasParseError()) << sent.back();
        return d;
    }
    // 0 stands for a result and also for no answer at all, so a test that must tell the two apart
    // looks at what Send returns.
    int Code(std::string body) {
        const rapidjson::Document d = Send(std::move(body));
        return d.IsObject() && d.HasMember("error") ? d["error"]["code"].GetInt() : 0;
    }
    void Initialize() {
        ASSERT_EQ(Code(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})"), 0);
    }
};

// Each argument is JSON text and goes in as it is, so a caller can pass a wrong type: Request("3",
// "7", "{}") has the number 7 as its method, while a real name brings its own quotes.
std::string Request(const std::string& id, const std::string& method, const std::string& params) {
    return R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":)" + method + R"(,"params":)" + params +
           "}";
}

TEST(Dispatcher, AnswersBadMessagesWithTheirCodes) {
    Harness h;
    h.Initialize();
    const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
    struct Case {
        const char* what;
        std::string body;
        int code;
    };
    // The NUL is added as a std::string of length 1, since a char pointer would end at it. The id
    // 18446744073709551616 is 2^64, one more than an unsigned 64-bit integer holds. The deep value
    // is two million brackets, which must not exhaust the stack on the way to an answer.
    const std::vector<Case> cases = {
        {"no JSON", R"({"jsonrpc": "2.0", "id": 2, "method": )", kParseError},
        {"NaN as an id", R"({"jsonrpc":"2.0","id":NaN,"method":"shutdown"})", kParseError},
        {"a raw NUL after the value",
         std::string(R"({"jsonrpc":"2.0","id":1,"method":"x"})") + std::string(1, '\0') + "junk",
         kParseError},
        {"no object", "[1, 2]", kInvalidRequest},
        {"a fractional id", Request("1.5", R"("test/echo")", "{}"), kInvalidRequest},
        {"an id past 64 bits", Request("18446744073709551616", R"("test/echo")", "{}"),
         kInvalidRequest},
        {"an object as id", Request("{}", R"("test/echo")", "{}"), kInvalidRequest},
        {"wrong version", R"({"jsonrpc":"1.0","id":3,"method":"test/echo"})", kInvalidRequest},
        {"no method", R"({"jsonrpc":"2.0","id":3})", kInvalidRequest},
        {"a method that is no string", Request("3", "7", "{}"), kInvalidRequest},
        {"params that are a number", Request("3", R"("test/echo")", "5"), kInvalidParams},
        {"unknown method", Request("4", R"("no/such/method")", "{}"), kMethodNotFound},
        {"$/ requests are unknown", Request("4", R"("$/cancelRequest")", "{}"), kMethodNotFound},
        {"params of the wrong shape", Request("5", R"("test/echo")", R"({"text":1})"),
         kInvalidParams},
        {"a method with a NUL is another method", Request("6", R"("shutdown\u0000x")", "null"),
         kMethodNotFound},
        {"a 1M-deep value", Request("7", R"("test/nothing")", deep), kMethodNotFound},
        {"initialize twice", Request("8", R"("initialize")", "{}"), kInvalidRequest},
    };
    for (const Case& c : cases) EXPECT_EQ(h.Code(c.body), c.code) << c.what;
    // String, negative and null ids are answered with the same id.
    for (const std::string id : {R"("x")", "-1", "null", "9007199254740993"}) {
        const rapidjson::Document d = h.Send(Request(id, R"("test/echo")", R"({"text":"a"})"));
        rapidjson::Document want;
        want.Parse(id.c_str());
        EXPECT_TRUE(d["id"] == want) << id;
        EXPECT_STREQ(d["result"].GetString(), "a");
    }
    // A bad notification is no answer, but a line on the log.
    EXPECT_TRUE(h.Send(R"({"jsonrpc":"2.0","method":"test/echo","params":{}})").IsNull());
    ASSERT_FALSE(h.log.empty());
    EXPECT_EQ(h.log.back(), "cblparse-lsp: test/echo: 'text' must be a string");
    // The NUL method was not taken for shutdown: exit without it ends with 1.
    h.Send(R"({"jsonrpc":"2.0","method":"exit"})");
    EXPECT_TRUE(h.rpc.Exited());
    EXPECT_EQ(h.rpc.ExitCode(), 1);
}

TEST(Dispatcher, KeepsTheLifecycle) {
    Harness h;
    // Before initialize a request gets an error, while a notification is dropped, having no id to
    // answer to.
    EXPECT_EQ(h.Code(Request("1", R"("test/echo")", R"({"text":"a"})")), kServerNotInitialized);
    EXPECT_TRUE(h.Send(R"({"jsonrpc":"2.0","method":"test/echo","params":{}})").IsNull());
    // A refused initialize leaves the dispatcher uninitialized; otherwise the good one after it
    // would count as the second and get kInvalidRequest.
    EXPECT_EQ(h.Code(Request("2", R"("initialize")", "[]")), kInvalidParams);
    h.Initialize();
    EXPECT_EQ(h.Code(R"({"jsonrpc":"2.0","id":3,"method":"shutdown","params":null})"), 0);
    // After shutdown even a known method with good params is refused; exit is still taken, and
    // gives 0 because shutdown came first.
    EXPECT_EQ(h.Code(Request("4", R"("test/echo")", R"({"text":"a"})")), kInvalidRequest);
    h.Send(R"({"jsonrpc":"2.0","method":"exit"})");
    EXPECT_TRUE(h.rpc.Exited());
    EXPECT_EQ(h.rpc.ExitCode(), 0);
    // The answer to a request of the server's own is read over.
    Harness other;
    other.Initialize();
    EXPECT_TRUE(other.Send(R"({"jsonrpc":"2.0","id":"cblparse-1","result":null})").IsNull());
}

TEST(Dispatcher, AHugeMethodNameIsNotEchoedWhole) {
    Harness h;
    h.Initialize();
    // 10 << 20 is 10 * 1048576 = 10485760, the number the message must name in place of the whole
    // method.
    const std::string name(10 << 20, 'm');
    const rapidjson::Document d = h.Send(Request("1", "\"" + name + "\"", "{}"));
    ASSERT_TRUE(d.IsObject());
    EXPECT_EQ(d["error"]["code"].GetInt(), kMethodNotFound);
    EXPECT_LT(h.sent.back().size(), 600u);
    EXPECT_NE(std::string(d["error"]["message"].GetString()).find("10485760 bytes"),
              std::string::npos);
}

TEST(Dispatcher, TextsBecomeValidUtf8BothWays) {
    Harness h;
    h.Initialize();
    struct Case {
        const char* what;
        std::string text;  // as written inside the JSON string
        std::string got;   // what the handler sees and the answer holds
    };
    const std::string fffd = "\xEF\xBF\xBD";
    const std::vector<Case> cases = {
        {"a lone high surrogate", R"(a\ud800b)", "a" + fffd + "b"},
        {"a lone low surrogate", R"(a\uDC00b)", "a" + fffd + "b"},
        {"a high one at the end", R"(a\ud800)", "a" + fffd},
        {"two high ones", R"(\ud800\ud800\ude00)", fffd + "\xF0\x90\x88\x80"},
        {"a pair stays", R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
        {"an escaped backslash before u", R"(\\ud800)", "\\ud800"},
        {"a byte that is no UTF-8",
         "a\xFF"
         "b",
         "a" + fffd + "b"},
        {"a surrogate in raw bytes",
         "a\xED\xA0\x80"
         "b",
         "a" + fffd + "b"},
    };
    for (const Case& c : cases) {
        const rapidjson::Document d =
            h.Send(Request("1", R"("test/echo")", R"({"text":")" + c.text + R"("})"));
        ASSERT_TRUE(d.IsObject() && d.HasMember("result")) << c.what << ": " << h.sent.back();
        EXPECT_EQ(std::string(d["result"].GetString(), d["result"].GetStringLength()), c.got)
            << c.what;
        EXPECT_TRUE(IsValidUtf8(h.sent.back())) << c.what;
    }
    // What a handler puts in from elsewhere (a file in another code page).
    rapidjson::Document doc;
    // 0xE9 would open a three-byte sequence in UTF-8, but the text ends there, so Serialize has to
    // repair it. doc only lends its allocator.
    EXPECT_TRUE(IsValidUtf8(Serialize(JsonString("caf\xE9", doc.GetAllocator()))));
}

}  // namespace
