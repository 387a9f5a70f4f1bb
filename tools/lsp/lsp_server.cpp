// lsp_server.cpp - JSON-RPC dispatch, lifecycle, documents, settings and
// diagnostics of the language server.
#include "tools/lsp/lsp_server.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

#include "tools/lsp/editor_features.h"
#include "tools/lsp/script_check.h"

// Takes a message body apart, checks it layer by layer and either answers through the sink or
// updates the workspace and republishes diagnostics. Handle gates on initialized_ and shutdown_
// first, then branches on the method name. Branches that change documents or settings end in
// Publish, which checks the open documents again and compares each result with published_ to
// decide what to send. The Need helpers gather the first shape error into a BadParams, which a
// branch has to look at before using what they returned. JSON values belong to the allocator of
// the message they are built for.
const char kServerVersion[] = "1.0.0";

namespace {

using rapidjson::Value;

// JSON-RPC and protocol error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kServerNotInitialized = -32002;

// Diagnostic severities.
constexpr int kSeverityError = 1;
constexpr int kSeverityWarning = 2;

// The explicit size keeps the length the writer produced, without a second scan for the
// terminator.
std::string Write(const Value& v) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    v.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Copies the bytes into the allocator, so the value may outlive `s`. The length is passed on, so a
// zero byte inside the text does not cut it short.
Value Str(const std::string& s, JsonAllocator& a) {
    return Value(s.c_str(), rapidjson::SizeType(s.size()), a);
}

// A parameter of the wrong shape: the message of the -32602 answer.
struct BadParams {
    // Empty means that nothing has gone wrong yet. The Need helpers fill it only while it is
    // empty, so the first problem is the one reported.
    std::string why;
};

// Looks a member up without failing: a missing name, or an `object` that is no object, gives a
// shared null. Lookups can therefore be chained and the type tested once at the end. A null result
// does not tell absent from an explicit null; callers that care ask HasMember.
const Value& Member(const Value& object, const char* name) {
    static const Value kNull;
    if (!object.IsObject()) return kNull;
    const auto it = object.FindMember(name);
    return it == object.MemberEnd() ? kNull : it->value;
}

// Returns what it found even when that is no object. Reading on from it is harmless, since Member
// yields null there and the later complaints do not replace the first: without 'textDocument' the
// answer names 'textDocument', not 'uri'.
const Value& NeedObject(const Value& object, const char* name, BadParams* bad) {
    const Value& v = Member(object, name);
    if (!v.IsObject() && bad->why.empty())
        bad->why = std::string("'") + name + "' must be an object";
    return v;
}

// The empty string returned on failure is only a filler, so callers test `bad->why` before they
// use it.
std::string NeedString(const Value& object, const char* name, BadParams* bad) {
    const Value& v = Member(object, name);
    if (!v.IsString()) {
        if (bad->why.empty()) bad->why = std::string("'") + name + "' must be a string";
        return "";
    }
    return std::string(v.GetString(), v.GetStringLength());
}

// IsUint refuses negative numbers, anything above 4294967295, and numbers written with a fraction
// such as 1.0, which the parser holds as doubles.
uint32_t NeedUint(const Value& object, const char* name, BadParams* bad) {
    const Value& v = Member(object, name);
    if (!v.IsUint()) {
        if (bad->why.empty())
            bad->why = std::string("'") + name + "' must be a non-negative integer";
        return 0;
    }
    return v.GetUint();
}

// Reads both numbers whatever happens. On failure the position holds zeros where a number was
// missing, and `bad` says why.
TextPosition NeedPosition(const Value& object, const char* name, BadParams* bad) {
    const Value& p = NeedObject(object, name, bad);
    TextPosition pos;
    pos.line = NeedUint(p, "line", bad);
    pos.column = NeedUint(p, "character", bad);
    return pos;
}

// %g keeps six significant digits and drops trailing zeros: 0.5 gives 0.5 and 1234567 gives
// 1.23457e+06. This is for display; the tables get the number itself.
std::string Number(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

// One variable of the settings; false (with `why`) when it is malformed.
bool ReadVariable(const Value& v, SettingVariable* out, VariableTable* table, std::string* why) {
    const Value& name = Member(v, "name");
    const Value& type = Member(v, "type");
    const Value& value = Member(v, "value");
    if (!name.IsString() || !type.IsString()) {
        *why = "a variable needs a string 'name' and 'type'";
        return false;
    }
    out->name = name.GetString();
    const std::string t = type.GetString();
    // The part before the first dot, or the whole name when there is none, as find then returns
    // npos. A name such as ".x" has an empty base and is refused below.
    const std::string base = out->name.substr(0, out->name.find('.'));
    if (base.empty()) {
        *why = "a variable needs a name";
        return false;
    }
    // Fills `f` from an array of exactly `n` numbers. It may have written some of them before it
    // meets a bad one, so `f` counts only when it returns true.
    auto numbers = [&](std::size_t n, float* f) {
        if (!value.IsArray() || value.Size() != n) return false;
        for (rapidjson::SizeType i = 0; i < n; ++i) {
            if (!value[i].IsNumber()) return false;
            f[i] = float(value[i].GetDouble());
        }
        return true;
    };
    if (t == "int") {
        // IsInt takes only what fits in 32 signed bits, so 3000000000 and 1.5 are both refused.
        if (!value.IsInt())
            return *why = "int variable '" + out->name + "' needs an integer value", false;
        out->type = ValueType::kInt;
        out->shown = std::to_string(value.GetInt());
        table->ints[out->name] = value.GetInt();
    } else if (t == "float") {
        if (!value.IsNumber())
            return *why = "float variable '" + out->name + "' needs a number", false;
        out->type = ValueType::kFloat;
        out->shown = Number(value.GetDouble());
        const std::size_t dot = out->name.find('.');
        const char member =
            dot == std::string::npos || dot + 1 >= out->name.size() ? 0 : out->name.back();
        // The key is the base name and the last character after a dot: "origin.y" is stored under
        // "origin" and 'y'. With no dot, or with nothing after it, the second part is 0.
        table->floats[{base, member}] = float(value.GetDouble());
    } else if (t == "string") {
        if (!value.IsString())
            return *why = "string variable '" + out->name + "' needs a string", false;
        out->type = ValueType::kString;
        // What is shown keeps the whole text, while the table gets it cut to
        // kMaxStringVariableLength. The two differ for a long string.
        out->shown = std::string("\"") + value.GetString() + "\"";
        std::string s = value.GetString();
        if (s.size() > kMaxStringVariableLength) s.resize(kMaxStringVariableLength);
        table->strings[out->name] = s;
    } else if (t == "vec3" || t == "vec4") {
        const std::size_t n = t == "vec3" ? 3 : 4;
        float f[4] = {};
        if (!numbers(n, f)) {
            *why = t + " variable '" + out->name + "' needs an array of " + std::to_string(n) +
                   " numbers";
            return false;
        }
        out->type = n == 3 ? ValueType::kVec3 : ValueType::kVec4;
        out->shown = "[";
        // The first element goes without a separator, so 1, 2.5 and 0 become "[1, 2.5, 0]".
        for (std::size_t i = 0; i < n; ++i) out->shown += (i ? ", " : "") + Number(f[i]);
        out->shown += "]";
        if (n == 3) {
            table->vec3s[out->name] = {f[0], f[1], f[2]};
        } else {
            table->vec4s[out->name] = {f[0], f[1], f[2], f[3]};
        }
    } else {
        *why = "variable '" + out->name + "' has an unknown type '" + t + "'";
        return false;
    }
    return true;
}

// Settings from an object holding them, or holding them under "cblparse".
// Problems are told on standard error; what is well-formed is taken.
void ReadSettings(const Value& given, const std::string& folder, Settings* s) {
    const Value* v = &given;
    if (Member(given, "cblparse").IsObject()) v = &Member(given, "cblparse");
    // Nothing usable was given, so the settings in force stay untouched.
    if (!v->IsObject()) return;
    // Built from scratch and moved over `*s` at the end. A setting left out of a new object
    // therefore falls back to its default instead of keeping its earlier value.
    Settings next;
    next.root = folder;
    const Value& root = Member(*v, "root");
    if (root.IsString() && root.GetStringLength() > 0) {
        std::filesystem::path p = std::filesystem::path(root.GetString());
        // A relative root is taken from the workspace folder: with folder "/w", "./scripts/"
        // becomes "/w/scripts" after normalising and the trim below. The trim leaves a lone "/" as
        // it is.
        if (p.is_relative() && !folder.empty()) p = std::filesystem::path(folder) / p;
        next.root = p.lexically_normal().generic_string();
        while (next.root.size() > 1 && next.root.back() == '/') next.root.pop_back();
    } else if (!root.IsNull()) {
        std::fprintf(stderr, "cblparse-lsp: setting 'root' must be a string\n");
    }
    const Value& vars = Member(*v, "variables");
    if (vars.IsArray()) {
        for (const Value& item : vars.GetArray()) {
            SettingVariable var;
            std::string why;
            // A malformed variable is skipped with a message and the rest of the list is still
            // read.
            if (ReadVariable(item, &var, &next.table, &why)) {
                next.variables.push_back(var);
            } else {
                std::fprintf(stderr, "cblparse-lsp: setting 'variables': %s\n", why.c_str());
            }
        }
    } else if (!vars.IsNull()) {
        std::fprintf(stderr, "cblparse-lsp: setting 'variables' must be a list\n");
    }
    const Value& entries = Member(*v, "entries");
    if (entries.IsArray()) {
        // Set even for an empty list, so that "no entries" can be told from "entries not
        // mentioned".
        next.entries_given = true;
        for (const Value& e : entries.GetArray()) {
            // Items that are not strings are passed over without a message.
            if (e.IsString()) next.entries.push_back(e.GetString());
        }
    } else if (entries.IsString()) {
        next.entries_given = true;
        next.entries.push_back(entries.GetString());
    } else if (!entries.IsNull()) {
        std::fprintf(stderr, "cblparse-lsp: setting 'entries' must be a list of names\n");
    }
    *s = std::move(next);
}

}  // namespace

// A friend of LspServer, so that the message code can reach the private sink. Send adds the
// "jsonrpc" member itself, so callers leave it out and call Send once for each message.
struct ServerAccess {
    static void Send(LspServer& s, Value& message, JsonAllocator& a) {
        message.AddMember("jsonrpc", "2.0", a);
        s.sink_(Write(message));
    }
};

LspServer::LspServer(Sink sink) : sink_(std::move(sink)) {
    SilenceParserLog();
}

// Works in phases: map scripts to the entry that reaches them, pick a root script for each open
// document, check each root once, then turn the reports into one diagnostics message per document.
// `always_uri` names the document that is sent even if its diagnostics are unchanged.
void LspServer::Publish(const std::string& always_uri) {
    ws_.StartAnalysis();
    const std::vector<std::string> entries = ws_.EntryKeys();
    // Which script each open document is checked through.
    std::map<std::string, std::string> checked_by;
    for (const std::string& entry : entries) {
        // emplace keeps the first entry that reaches a script. If entries A and B both include C,
        // in that order, C is checked through A.
        for (const std::string& key : ws_.Closure(entry)) checked_by.emplace(key, entry);
    }
    std::map<std::string, std::string> uri_roots;
    for (const std::string& uri : ws_.OpenUris()) {
        FileView* doc = ws_.Document(uri);
        if (!doc) continue;
        const auto it = checked_by.find(doc->key);
        if (it != checked_by.end()) {
            uri_roots[uri] = it->second;
        } else {
            // No entry reaches this document, so it is checked on its own, as its own root.
            ws_.Closure(doc->key);  // reads what it includes
            uri_roots[uri] = doc->key;
        }
    }
    // Stands after the last Closure call and before the first check, so the whole set of scripts
    // has been walked by then.
    SyncMemorySet(ws_);
    std::map<std::string, CheckResult> results;
    for (const auto& [uri, root] : uri_roots) {
        // Results are kept by root, so several open documents under one entry cost a single check.
        if (!results.count(root)) results[root] = CheckScript(root, ws_.settings);
    }

    for (const auto& [uri, root] : uri_roots) {
        FileView* doc = ws_.Document(uri);
        rapidjson::Document message(rapidjson::kObjectType);
        JsonAllocator& a = message.GetAllocator();
        Value list(rapidjson::kArrayType);
        std::set<std::string> seen;
        // A chain runs from the outermost script to the place of the problem, with the includes in
        // between. With main including lib and an error in lib, an open main gets it on its
        // include, and an open lib gets it at the place itself.
        for (const Report& report : results[root].reports) {
            for (std::size_t i = 0; i < report.chain.size(); ++i) {
                const ReportPlace& place = report.chain[i];
                if (place.key != doc->key) continue;
                Value range = RangeOf(place.begin, place.end, a);
                Value related(rapidjson::kArrayType);
                // Not the last place in the chain, so the problem lies in a script included from
                // here. The range moves to the include, and the deeper places are attached as
                // related information.
                if (i + 1 < report.chain.size()) {
                    // Shown on the include that leads on: its file name.
                    const std::size_t at = doc->positions->OffsetOf(place.begin);
                    for (const IndexedInclude& inc : doc->index.includes) {
                        // Both ends count, so a place right behind the include still matches it.
                        // If no include matches, the range of the report stays.
                        if (at >= inc.whole.begin && at <= inc.whole.end) {
                            range = RangeOf(
                                *doc,
                                inc.name_span.end > inc.name_span.begin ? inc.name_span : inc.whole,
                                a);
                            break;
                        }
                    }
                    for (std::size_t j = i + 1; j < report.chain.size(); ++j) {
                        const ReportPlace& deeper = report.chain[j];
                        const std::string uri_of = ws_.UriOfKey(deeper.key);
                        // A place without a URI cannot be linked to and is left out; the deeper
                        // ones still follow.
                        if (uri_of.empty()) continue;
                        Value info(rapidjson::kObjectType);
                        Value location(rapidjson::kObjectType);
                        location.AddMember("uri", Str(uri_of, a), a);
                        location.AddMember("range", RangeOf(deeper.begin, deeper.end, a), a);
                        info.AddMember("location", location, a);
                        info.AddMember("message",
                                       Str(j + 1 == report.chain.size()
                                               ? report.message
                                               : "included from here: " + report.chain[j + 1].key,
                                           a),
                                       a);
                        related.PushBack(info, a);
                    }
                }
                Value d(rapidjson::kObjectType);
                // Has to be built before `range` is added to `d`, because AddMember moves the
                // value and leaves null behind.
                const std::string identity = Write(range) + report.message;
                // The same problem can reach this document by more than one report or place. Equal
                // range and message are listed once, with the severity of the first.
                if (!seen.insert(identity).second) continue;
                d.AddMember("range", range, a);
                d.AddMember("severity", report.warning ? kSeverityWarning : kSeverityError, a);
                d.AddMember("source", "cblparse", a);
                d.AddMember("message", Str(report.message, a), a);
                if (!related.Empty()) d.AddMember("relatedInformation", related, a);
                list.PushBack(d, a);
            }
        }
        Value params(rapidjson::kObjectType);
        params.AddMember("uri", Str(uri, a), a);
        params.AddMember("diagnostics", list, a);
        // Written out before `params` is moved into the message; the text serves as the record for
        // the comparison below.
        const std::string body = Write(params);
        // For a document not published before, the lookup creates an empty record, which differs
        // from any body, so its first message goes out even with an empty list.
        if (uri != always_uri && published_[uri] == body) continue;
        published_[uri] = body;
        message.AddMember("method", "textDocument/publishDiagnostics", a);
        message.AddMember("params", params, a);
        ServerAccess::Send(*this, message, a);
    }
}

// The order of the checks decides which error a message gets: JSON, object, id, version, method,
// params, then lifecycle, then the method itself. `out` is filled at most once, by `error` or
// `reply`, so each path returns right after calling one of them.
void LspServer::Handle(const std::string& body) {
    rapidjson::Document in;
    // The iterative parser does not recurse, so deeply nested input does not use up the call
    // stack. With encoding validation, malformed UTF-8 becomes a parse error here and does not get
    // into the documents.
    in.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(body.data(),
                                                                                     body.size());
    rapidjson::Document out(rapidjson::kObjectType);
    JsonAllocator& a = out.GetAllocator();
    auto error = [&](const Value* id, int code, const std::string& text) {
        Value e(rapidjson::kObjectType);
        e.AddMember("code", code, a);
        e.AddMember("message", Str(text, a), a);
        Value idv;
        // The id belongs to the allocator of `in`, so it is copied into that of `out`. Without an
        // id the answer carries null, as JSON-RPC asks when the request cannot be identified.
        if (id) idv.CopyFrom(*id, a);
        out.AddMember("id", idv, a);
        out.AddMember("error", e, a);
        ServerAccess::Send(*this, out, a);
    };
    if (in.HasParseError()) {
        return error(nullptr, kParseError,
                     std::string("Parse error: ") +
                         rapidjson::GetParseError_En(in.GetParseError()) + " at offset " +
                         std::to_string(in.GetErrorOffset()));
    }
    if (!in.IsObject()) return error(nullptr, kInvalidRequest, "a message must be a JSON object");
    const Value& id = Member(in, "id");
    // Member gives null both for a missing id and for "id": null. Only the missing one makes a
    // notification; an explicit null is treated as a request and answered.
    const bool has_id = in.HasMember("id");
    // A fractional id such as 1.5, or an integer beyond 64 signed bits, is refused. The answer has
    // a null id, since the one given is not valid.
    if (has_id && !id.IsString() && !id.IsInt64() && !id.IsNull()) {
        return error(nullptr, kInvalidRequest, "'id' must be a number or a string");
    }
    const Value& jsonrpc = Member(in, "jsonrpc");
    if (!jsonrpc.IsString() || std::string(jsonrpc.GetString()) != "2.0") {
        return error(has_id ? &id : nullptr, kInvalidRequest, "'jsonrpc' must be \"2.0\"");
    }
    const Value& method_value = Member(in, "method");
    if (!in.HasMember("method")) {
        // An answer to a request of ours (the server sends none): read over.
        if (has_id && (in.HasMember("result") || in.HasMember("error"))) return;
        return error(has_id ? &id : nullptr, kInvalidRequest, "'method' is missing");
    }
    if (!method_value.IsString()) {
        return error(has_id ? &id : nullptr, kInvalidRequest, "'method' must be a string");
    }
    const std::string method = method_value.GetString();
    const Value& params = Member(in, "params");
    // null stands for no params (eglot sends it with `shutdown`).
    if (in.HasMember("params") && !params.IsNull() && !params.IsObject() && !params.IsArray()) {
        if (has_id) return error(&id, kInvalidParams, "'params' must be an object or an array");
        std::fprintf(stderr, "cblparse-lsp: %s: 'params' must be an object\n", method.c_str());
        return;
    }
    const bool request = has_id;

    auto reply = [&](Value& result) {
        Value idv;
        idv.CopyFrom(id, a);
        out.AddMember("id", idv, a);
        out.AddMember("result", result, a);
        ServerAccess::Send(*this, out, a);
    };
    auto bad = [&](const BadParams& b) {
        if (request) return error(&id, kInvalidParams, b.why);
        std::fprintf(stderr, "cblparse-lsp: %s: %s\n", method.c_str(), b.why.c_str());
    };

    // Stands before the lifecycle checks so that it works in any state, also before `initialize`
    // and after `shutdown`. It is never answered, even with an id.
    if (method == "exit") {
        exited_ = true;
        return;
    }
    if (!initialized_ && method != "initialize") {
        if (request) return error(&id, kServerNotInitialized, "the server is not initialized");
        return;
    }
    // Once shut down, even a second `initialize` ends here; only `exit` still has an effect.
    if (shutdown_) {
        if (request) return error(&id, kInvalidRequest, "the server has shut down");
        return;
    }

    if (method == "initialize") {
        // As a notification it is ignored and the server stays uninitialized.
        if (!request) return;
        if (initialized_) return error(&id, kInvalidRequest, "initialize was sent twice");
        if (!params.IsObject()) return error(&id, kInvalidParams, "'params' must be an object");
        std::string folder;
        const Value& folders = Member(params, "workspaceFolders");
        // The first workspace folder wins, then rootUri, then rootPath. The last is already a path
        // and is not converted. With none of them the folder stays empty.
        if (folders.IsArray() && folders.Size() > 0 && Member(folders[0], "uri").IsString()) {
            folder = PathOfUri(Member(folders[0], "uri").GetString());
        } else if (Member(params, "rootUri").IsString()) {
            folder = PathOfUri(Member(params, "rootUri").GetString());
        } else if (Member(params, "rootPath").IsString()) {
            folder = Member(params, "rootPath").GetString();
        }
        // Kept because a later change of settings resolves a relative root against the same
        // folder.
        workspace_folder_ = folder;
        // Set first because ReadSettings leaves the settings alone when no options were sent, and
        // the root must then still be the folder.
        ws_.settings.root = folder;
        ReadSettings(Member(params, "initializationOptions"), folder, &ws_.settings);
        // Follows each ReadSettings, here and on a change of configuration, since the root may
        // have moved.
        ws_.Rekey();
        initialized_ = true;

        Value result(rapidjson::kObjectType);
        Value caps(rapidjson::kObjectType);
        // Has to agree with PositionIndex, which counts columns in UTF-16 units.
        caps.AddMember("positionEncoding", "utf-16", a);
        Value sync(rapidjson::kObjectType);
        sync.AddMember("openClose", true, a);
        sync.AddMember("change", 2, a);  // incremental
        Value save(rapidjson::kObjectType);
        save.AddMember("includeText", false, a);
        sync.AddMember("save", save, a);
        caps.AddMember("textDocumentSync", sync, a);
        caps.AddMember("hoverProvider", true, a);
        caps.AddMember("definitionProvider", true, a);
        Value completion(rapidjson::kObjectType);
        Value triggers(rapidjson::kArrayType);
        for (const char* t : {"!", "(", ",", "%"})
            triggers.PushBack(Value(rapidjson::StringRef(t)), a);
        completion.AddMember("triggerCharacters", triggers, a);
        caps.AddMember("completionProvider", completion, a);
        Value signature(rapidjson::kObjectType);
        Value sig_triggers(rapidjson::kArrayType);
        for (const char* t : {"(", ","}) sig_triggers.PushBack(Value(rapidjson::StringRef(t)), a);
        signature.AddMember("triggerCharacters", sig_triggers, a);
        caps.AddMember("signatureHelpProvider", signature, a);
        caps.AddMember("documentSymbolProvider", true, a);
        result.AddMember("capabilities", caps, a);
        Value info(rapidjson::kObjectType);
        info.AddMember("name", "cblparse-lsp", a);
        // StringRef stores only the pointer, which is fine for a constant that lives as long as
        // the program.
        info.AddMember("version", rapidjson::StringRef(kServerVersion), a);
        result.AddMember("serverInfo", info, a);
        return reply(result);
    }
    if (method == "initialized") return;
    if (method == "shutdown") {
        if (!request) return;
        // From here on ExitCode gives 0. The answer is a null result, and the process goes on
        // until `exit`.
        shutdown_ = true;
        Value result;
        return reply(result);
    }
    // Methods starting with "$/" are optional in the protocol: a notification such as
    // "$/cancelRequest" is dropped without a word, while a request still has to be answered.
    if (method.rfind("$/", 0) == 0) {
        if (request) return error(&id, kMethodNotFound, "no such method: " + method);
        return;
    }

    BadParams b;
    if (method == "workspace/didChangeConfiguration") {
        ReadSettings(Member(params, "settings"), workspace_folder_, &ws_.settings);
        ws_.Rekey();
        // Forgetting what was sent makes Publish send the diagnostics again even where they came
        // out the same.
        published_.clear();
        Publish("");
        return;
    }
    if (method == "textDocument/didOpen") {
        const Value& doc = NeedObject(params, "textDocument", &b);
        const std::string uri = NeedString(doc, "uri", &b);
        std::string text = NeedString(doc, "text", &b);
        if (!b.why.empty()) return bad(b);
        if (!ws_.Open(uri, std::move(text))) {
            std::fprintf(stderr, "cblparse-lsp: too many open documents; '%s' is not checked\n",
                         uri.c_str());
            return;
        }
        return Publish(uri);
    }
    if (method == "textDocument/didChange") {
        const Value& doc = NeedObject(params, "textDocument", &b);
        const std::string uri = NeedString(doc, "uri", &b);
        const Value& changes = Member(params, "contentChanges");
        if (!changes.IsArray() && b.why.empty()) b.why = "'contentChanges' must be a list";
        if (!b.why.empty()) return bad(b);
        FileView* view = ws_.Document(uri);
        if (!view) {
            std::fprintf(stderr, "cblparse-lsp: didChange for a document not open: %s\n",
                         uri.c_str());
            return;
        }
        // The edits go into the document's text in place: a script of
        // megabytes is not copied for a one-character change.
        std::string& text = view->text;
        bool first = true;
        // Changes apply in order, and each range refers to the text as the earlier ones left it.
        for (const Value& change : changes.GetArray()) {
            BadParams cb;
            const std::string piece = NeedString(change, "text", &cb);
            if (!cb.why.empty()) {
                // Earlier edits of this message stay in the text, so the view is indexed again
                // before the error is told; otherwise its positions would belong to the old text.
                // Nothing is published on this path.
                ws_.Reindex(view);
                return bad(cb);
            }
            // `change` is known to be an object here, since NeedString would have failed
            // otherwise; HasMember requires one. A change without a range replaces the whole text.
            if (!change.HasMember("range")) {
                text = piece;
                first = false;
                continue;
            }
            const Value& range = NeedObject(change, "range", &cb);
            TextPosition from = NeedPosition(range, "start", &cb);
            TextPosition to = NeedPosition(range, "end", &cb);
            if (!cb.why.empty()) {
                ws_.Reindex(view);
                return bad(cb);
            }
            // The view's line index holds for its text until the first edit.
            std::unique_ptr<PositionIndex> own;
            const PositionIndex* positions = view->positions.get();
            if (!first) positions = (own = std::make_unique<PositionIndex>(text)).get();
            std::size_t begin = positions->OffsetOf(from);
            std::size_t end = positions->OffsetOf(to);
            // A reversed range is taken as its mirror. OffsetOf keeps both ends inside the text:
            // in "ab\ncd", 0:1 to 1:1 gives bytes 1 to 4, and an empty piece leaves "ad".
            if (begin > end) std::swap(begin, end);
            text.replace(begin, end - begin, piece);
            first = false;
        }
        // Must come before Publish, which reads the positions and includes of the view.
        ws_.Reindex(view);
        return Publish(uri);
    }
    if (method == "textDocument/didSave") {
        const Value& doc = NeedObject(params, "textDocument", &b);
        const std::string uri = NeedString(doc, "uri", &b);
        if (!b.why.empty()) return bad(b);
        return Publish(uri);
    }
    if (method == "textDocument/didClose") {
        const Value& doc = NeedObject(params, "textDocument", &b);
        const std::string uri = NeedString(doc, "uri", &b);
        if (!b.why.empty()) return bad(b);
        ws_.Close(uri);
        // Drops the record, so that opening the document again starts with a fresh message.
        published_.erase(uri);
        // A closed document's messages go with it.
        rapidjson::Document message(rapidjson::kObjectType);
        JsonAllocator& ma = message.GetAllocator();
        Value p(rapidjson::kObjectType);
        p.AddMember("uri", Str(uri, ma), ma);
        // An empty list is how the protocol clears the messages an editor is showing.
        p.AddMember("diagnostics", Value(rapidjson::kArrayType), ma);
        message.AddMember("method", "textDocument/publishDiagnostics", ma);
        message.AddMember("params", p, ma);
        ServerAccess::Send(*this, message, ma);
        return Publish("");
    }

    using Feature = void (*)(Workspace&, FileView*, std::size_t, Value*, JsonAllocator&);
    static const std::map<std::string, Feature> kFeatures = {
        {"textDocument/hover", &Hover},
        {"textDocument/definition", &Definition},
        {"textDocument/completion", &Completion},
        {"textDocument/signatureHelp", &SignatureHelp},
    };
    const auto feature = kFeatures.find(method);
    // Document symbols stand outside the table because they concern the whole document and take no
    // position.
    if (feature != kFeatures.end() || method == "textDocument/documentSymbol") {
        if (!request) return;
        const Value& doc = NeedObject(params, "textDocument", &b);
        const std::string uri = NeedString(doc, "uri", &b);
        TextPosition position;
        if (feature != kFeatures.end()) position = NeedPosition(params, "position", &b);
        if (!b.why.empty()) return bad(b);
        FileView* view = ws_.Document(uri);
        Value result;
        // A document that is not open gets a null result, not an error.
        if (!view) return reply(result);
        // The same preparation for all five features, done before any of them reads the view.
        ws_.StartAnalysis();
        ws_.IndexCalls(view);
        if (feature == kFeatures.end()) {
            DocumentSymbols(view, &result, a);
        } else {
            feature->second(ws_, view, view->positions->OffsetOf(position), &result, a);
        }
        return reply(result);
    }
    // An unknown notification falls through and is dropped without an answer.
    if (request) return error(&id, kMethodNotFound, "no such method: " + method);
}
