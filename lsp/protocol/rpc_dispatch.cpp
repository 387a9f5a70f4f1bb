// rpc_dispatch.cpp - message checks, the lifecycle and the handler table.
#include "lsp/protocol/rpc_dispatch.h"

namespace {

// Takes one message body and turns it into at most one answer of the dispatcher's own. Handle
// checks it from the outside in (JSON, object, id, version, method, params), then the lifecycle,
// and only then looks the method up; a check that fails ends the call there. Two local functions
// finish the work: `error` writes a refusal, `answer` turns a handler's Outcome into a reply, a
// log line or nothing. Notify and Request send the server's own messages through the same Send.
// The lifecycle flags change only in Handle, so the order of its tests is the state machine.
bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

Dispatcher::Dispatcher(Output output, Log log) : output_(std::move(output)), log_(std::move(log)) {}

// A second handler under the same name replaces the first. One registered for "shutdown", "exit"
// or a name that begins with "$/" is not called, because Handle settles those before it uses the
// table.
void Dispatcher::On(std::string method, Handler handler) {
    handlers_[std::move(method)] = std::move(handler);
}

void Dispatcher::Tell(const std::string& text) const {
    log_("cblparse-lsp: " + text);
}

void Dispatcher::Send(JsonValue& message, JsonAllocator& a) {
    // Added last, so it closes the object; `answer` copies this order by hand for written results.
    // Send changes its message, so the same value must not be sent twice.
    message.AddMember("jsonrpc", "2.0", a);
    output_(Serialize(message));
}

void Dispatcher::Notify(std::string_view method, JsonValue& params, JsonAllocator& a) {
    JsonValue message(rapidjson::kObjectType);
    message.AddMember("method", JsonString(method, a), a);
    message.AddMember("params", params, a);
    Send(message, a);
}

void Dispatcher::Request(std::string_view method, JsonValue& params, JsonAllocator& a) {
    JsonValue message(rapidjson::kObjectType);
    // The number makes ids unique within one dispatcher: "cblparse-1", then "cblparse-2". The id
    // is not kept, so Handle cannot tell which request an incoming answer belongs to.
    const std::string id = "cblparse-" + std::to_string(next_request_++);
    message.AddMember("id", JsonString(id, a), a);
    message.AddMember("method", JsonString(method, a), a);
    message.AddMember("params", params, a);
    Send(message, a);
}

void Dispatcher::Handle(std::string& body) {
    rapidjson::Document in;
    rapidjson::Document out(rapidjson::kObjectType);
    // Handlers build their results with this allocator too, so `answer` can move a result into
    // `out` without a copy. Such values live until Handle returns.
    JsonAllocator& a = out.GetAllocator();
    auto error = [&](const JsonValue* id, int code, const std::string& text) {
        JsonValue e(rapidjson::kObjectType);
        e.AddMember("code", code, a);
        e.AddMember("message", JsonString(text, a), a);
        JsonValue idv;
        // The id belongs to `in`, which has another allocator, so it is copied. Without an id
        // `idv` stays null, and the answer carries "id":null.
        if (id) idv.CopyFrom(*id, a);
        out.AddMember("id", idv, a);
        out.AddMember("error", e, a);
        Send(out, a);
    };
    std::string parse_error;
    if (!ParseBody(body, &in, &parse_error)) return error(nullptr, kParseError, parse_error);
    if (!in.IsObject()) return error(nullptr, kInvalidRequest, "a message must be a JSON object");
    const JsonValue& id = Member(in, "id");
    // Presence decides, not value: {"id":null,...} is a request and is answered with a null id,
    // while a message with no id is a notification.
    const bool request = in.HasMember("id");
    const JsonValue* reply_id = request ? &id : nullptr;
    // An id such as 1.5, or a number beyond 64 signed bits, is refused; the answer then has a null
    // id rather than the unusable one.
    if (request && !id.IsString() && !id.IsInt64() && !id.IsNull()) {
        return error(nullptr, kInvalidRequest, "'id' must be a number or a string");
    }
    const JsonValue& jsonrpc = Member(in, "jsonrpc");
    // The type is tested as well as the text, so the number 2.0 does not pass for the string.
    if (StringOf(jsonrpc) != "2.0" || !jsonrpc.IsString()) {
        return error(reply_id, kInvalidRequest, "'jsonrpc' must be \"2.0\"");
    }
    if (!in.HasMember("method")) {
        // An answer to a request of ours: read over, an error told.
        if (request && (in.HasMember("result") || in.HasMember("error"))) {
            const JsonValue& e = Member(in, "error");
            if (e.IsObject()) {
                Tell("the client refused a request: " + Echo(StringOf(Member(e, "message"))));
            }
            return;
        }
        return error(reply_id, kInvalidRequest, "'method' is missing");
    }
    const JsonValue& method_value = Member(in, "method");
    if (!method_value.IsString()) {
        return error(reply_id, kInvalidRequest, "'method' must be a string");
    }
    const std::string_view method = StringOf(method_value);
    const JsonValue& params = Member(in, "params");
    // null stands for no params (eglot sends it with `shutdown`).
    if (in.HasMember("params") && !params.IsNull() && !params.IsObject() && !params.IsArray()) {
        if (request) return error(&id, kInvalidParams, "'params' must be an object or an array");
        Tell(Echo(method) + ": 'params' must be an object");
        return;
    }

    auto answer = [&](Outcome outcome) {
        if (!request) {
            if (outcome.code != 0) Tell(Echo(method) + ": " + outcome.message);
            return;
        }
        if (outcome.code != 0) return error(&id, outcome.code, outcome.message);
        if (outcome.written) {
            // The members in the order Send writes them.
            std::string text = "{\"id\":" + Serialize(id) + ",\"result\":";
            // The closing piece is 17 characters, so 20 spare bytes let both appends run without
            // growing the string again. The written text goes in unchecked and must be one whole
            // JSON value.
            text.reserve(text.size() + outcome.written->size() + 20);
            text += *outcome.written;
            text += ",\"jsonrpc\":\"2.0\"}";
            return output_(text);
        }
        JsonValue idv;
        idv.CopyFrom(id, a);
        out.AddMember("id", idv, a);
        out.AddMember("result", outcome.result, a);
        Send(out, a);
    };

    // Stands before the lifecycle tests, so `exit` works before `initialize` and after `shutdown`.
    // It gets no answer even when it has an id.
    if (method == "exit") {
        exited_ = true;
        return;
    }
    if (!initialized_ && method != "initialize") {
        if (request) return error(&id, kServerNotInitialized, "the server is not initialized");
        return;
    }
    // After `shutdown` a second `shutdown` is refused too; only `exit`, handled above, still has
    // an effect.
    if (shutdown_) {
        if (request) return error(&id, kInvalidRequest, "the server has shut down");
        return;
    }
    if (method == "initialize") {
        if (!request) return;
        if (initialized_) return error(&id, kInvalidRequest, "initialize was sent twice");
        if (!params.IsObject()) return error(&id, kInvalidParams, "'params' must be an object");
        const auto it = handlers_.find(method);
        Outcome outcome = it == handlers_.end() ? Outcome::Result(JsonValue(rapidjson::kObjectType))
                                                : it->second(params, a);
        // Set only once the handler has succeeded: after an error the client may send `initialize`
        // again, and a handler that asks Initialized() while it runs still sees false.
        if (outcome.code == 0) initialized_ = true;
        return answer(std::move(outcome));
    }
    if (method == "shutdown") {
        if (!request) return;
        shutdown_ = true;
        // An empty Outcome has code 0 and a null result, so the client reads "result":null.
        return answer(Outcome());
    }
    // Names with "$/" count as unknown even if registered: a request gets "no such method", a
    // notification is dropped without a log line.
    const auto it = StartsWith(method, "$/") ? handlers_.end() : handlers_.find(method);
    if (it == handlers_.end()) {
        if (request) return error(&id, kMethodNotFound, "no such method: " + Echo(method));
        return;
    }
    answer(it->second(params, a));
}
