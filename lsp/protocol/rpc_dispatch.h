// rpc_dispatch.h - JSON-RPC 2.0 over the Language Server Protocol 3.17: one
// message body at a time, the lifecycle, and a table of one handler a method.
//
// Contract:
// - Handle() takes one message body (framing is the caller's; the body is
//   changed in place) and writes every answer through the output, each a
//   whole JSON body.
// - It never throws and never stops on bad input: a body that is no JSON gets
//   -32700 (parse error), JSON that is no request -32600 (invalid request), an
//   unknown method -32601 (method not found), parameters of the wrong shape
//   -32602 (invalid params); a request before `initialize` -32002, after
//   `shutdown` -32600. Notifications get no answer: a bad one is told on the
//   log. A method is looked up by all its bytes; the name repeated in an
//   answer or the log is bounded (Echo).
// - The dispatcher owns the lifecycle: `initialize` runs its handler once
//   (the server is initialized when that handler answers without an error),
//   `shutdown` and `exit` are its own. After `exit`, Exited() is true and
//   ExitCode() is 0 when `shutdown` came first, 1 otherwise.
// - A handler answers with an Outcome: the result, or an error. For a
//   notification the result is dropped and an error goes to the log as
//   "cblparse-lsp: METHOD: MESSAGE".
// - A result may come already written (Outcome::Written): the answer holds
//   its text as it is, so a large result kept between requests is not built
//   again.
// - Answers to requests of the server's own (Request) are read over; an error
//   among them goes to the log.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "lsp/protocol/json_text.h"

// JSON-RPC and protocol error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kServerNotInitialized = -32002;

struct Outcome {
    JsonValue result;  // null unless set
    int code = 0;      // not 0: an error answer with `message`
    std::string message;

    static Outcome Error(int error_code, std::string text) {
        Outcome o;
        o.code = error_code;
        o.message = std::move(text);
        return o;
    }
    static Outcome BadParams(std::string why) { return Error(kInvalidParams, std::move(why)); }
    static Outcome Result(JsonValue value) {
        Outcome o;
        o.result = std::move(value);
        return o;
    }
    // A result already serialized (valid UTF-8 JSON); `result` is then unused.
    std::shared_ptr<const std::string> written;
    static Outcome Written(std::shared_ptr<const std::string> text) {
        Outcome o;
        o.written = std::move(text);
        return o;
    }
};

class Dispatcher {
public:
    // `params` is the message's parameters (a null value when it has none);
    // the result is built with `a`.
    using Handler = std::function<Outcome(const JsonValue& params, JsonAllocator& a)>;
    using Output = std::function<void(const std::string& body)>;
    using Log = std::function<void(const std::string& line)>;

    Dispatcher(Output output, Log log);

    // The handler of a method, request or notification alike.
    void On(std::string method, Handler handler);

    void Handle(std::string& body);

    // A notification or a request of the server's own; `params` is built
    // with `a` and moved from.
    void Notify(std::string_view method, JsonValue& params, JsonAllocator& a);
    void Request(std::string_view method, JsonValue& params, JsonAllocator& a);

    // A line on the log: "cblparse-lsp: " and the text.
    void Tell(const std::string& text) const;

    bool Initialized() const { return initialized_; }
    bool Exited() const { return exited_; }
    int ExitCode() const { return shutdown_ ? 0 : 1; }

private:
    void Send(JsonValue& message, JsonAllocator& a);

    Output output_;
    Log log_;
    std::map<std::string, Handler, std::less<>> handlers_;
    bool initialized_ = false;
    bool shutdown_ = false;
    bool exited_ = false;
    long next_request_ = 1;
};
