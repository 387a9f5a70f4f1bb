// language_server.cpp - the handler of each method: protocol JSON in,
// workspace and feature records through, protocol JSON out.
#include "lsp/language_server.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "lsp/features/code_actions.h"
#include "lsp/features/completion.h"
#include "lsp/features/document_diagnostics.h"
#include "lsp/features/document_ranges.h"
#include "lsp/features/formatting.h"
#include "lsp/features/navigation.h"
#include "lsp/features/outline.h"
#include "lsp/features/references.h"
#include "lsp/features/semantic_tokens.h"
#include "lsp/features/workspace_symbols.h"
#include "lsp/workspace/file_uri.h"

// Reads framed JSON messages from an input stream, answers them from analysed scripts and writes
// the framed replies. Serve feeds each message body to one LanguageServer, whose dispatcher calls
// the lambdas installed by Register and RegisterEditing. A feature lambda checks its parameters,
// looks up the analysis for a URI, runs a feature function on it and turns the records into JSON
// with the allocator it was handed. Notifications that change a document or the settings go
// through Refresh instead, which empties the cached models and answers, has the workspace analyse
// again and then publishes diagnostics. Those two caches, and the record of what was last
// published, are the state the handlers share.
const char kServerVersion[] = "1.0.0";

namespace {

// A setting's number as a float: one beyond the float range is an infinity
// of its sign (the plain conversion has no defined result there).
float FloatOf(double d) {
    // NaN compares false with everything, so without its own test it would fall through to the
    // last line and come out as minus infinity. A value such as 1e39, above FLT_MAX (about
    // 3.4e38), does reach that line and becomes plus infinity.
    if (std::isnan(d) || std::fabs(d) <= double(FLT_MAX)) return float(d);
    return d > 0 ? HUGE_VALF : -HUGE_VALF;
}

using rapidjson::kArrayType;
using rapidjson::kObjectType;

JsonValue PositionJson(CBLPARSE_TEXT_POSITION p, JsonAllocator& a) {
    JsonValue v(kObjectType);
    // RapidJSON keeps a literal key as a pointer and does not copy it. That holds for literals,
    // which live as long as the program, but a key built at run time must go through JsonString,
    // as the rename handler does.
    v.AddMember("line", p.line, a);
    v.AddMember("character", p.column, a);
    return v;
}

JsonValue RangeJson(const CBLPARSE_TEXT_RANGE& r, JsonAllocator& a) {
    JsonValue v(kObjectType);
    v.AddMember("start", PositionJson(r.begin, a), a);
    v.AddMember("end", PositionJson(r.end, a), a);
    return v;
}

// A missing or mistyped field is recorded in `p`, not returned, so the position means something
// only once the caller has seen p.ok().
CBLPARSE_TEXT_POSITION ReadPosition(ParamReader& p, const JsonValue& in, const char* name) {
    const JsonValue& v = p.Object(in, name);
    CBLPARSE_TEXT_POSITION out;
    out.line = p.Uint(v, "line");
    out.column = p.Uint(v, "character");
    return out;
}

std::string Number(double v) {
    char buffer[64];
    // %g keeps six significant digits, so 0.1 gives "0.1" and 1234567 gives "1.23457e+06". The
    // longest results, such as "-1.79769e+308", are far shorter than the buffer.
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

// One variable of the settings; false (with `why`) when it is malformed.
bool ReadVariable(const JsonValue& v, SettingVariable* out, std::string* why) {
    const JsonValue& name = Member(v, "name");
    const JsonValue& type = Member(v, "type");
    const JsonValue& value = Member(v, "value");
    if (!name.IsString() || !type.IsString()) {
        *why = "a variable needs a string 'name' and 'type'";
        return false;
    }
    // `out` is filled in as the checks go along, so after a false return it may be half written
    // and has to be dropped, as ReadSettings does.
    out->name = std::string(StringOf(name));
    const std::string t(StringOf(type));
    // The search for NUL works because the name was built with its length; a C string would have
    // ended at the NUL and hidden it.
    if (out->name.empty() || out->name[0] == '.' || out->name.find('\0') != std::string::npos) {
        *why = "a variable needs a name";
        return false;
    }
    const std::string shown_name = Echo(out->name);
    if (t == "int") {
        // IsInt holds only for a JSON integer that fits a signed 32-bit int: 2147483648 and 3.0
        // are both refused rather than rounded or wrapped.
        if (!value.IsInt())
            return *why = "int variable '" + shown_name + "' needs an integer value", false;
        out->type = INT;
        out->int_value = value.GetInt();
        out->shown = std::to_string(value.GetInt());
    } else if (t == "float") {
        if (!value.IsNumber())
            return *why = "float variable '" + shown_name + "' needs a number", false;
        out->type = FLOAT;
        out->numbers[0] = FloatOf(value.GetDouble());
        // The text is made from the double, not from the stored float, so it follows what the user
        // wrote: 1e39 is stored as infinity but shown as "1e+39".
        out->shown = Number(value.GetDouble());
    } else if (t == "string") {
        if (!value.IsString())
            return *why = "string variable '" + shown_name + "' needs a string", false;
        out->type = STRING;
        out->text = std::string(StringOf(value));
        out->shown = "\"" + out->text + "\"";
    } else if (t == "vec3" || t == "vec4") {
        const rapidjson::SizeType n = t == "vec3" ? 3 : 4;
        // The array and size tests come first and `ok` guards the loop, because indexing a value
        // that is not an array, or past its end, breaks RapidJSON's preconditions.
        bool ok = value.IsArray() && value.Size() == n;
        for (rapidjson::SizeType i = 0; ok && i < n; ++i) ok = value[i].IsNumber();
        if (!ok) {
            *why = t + " variable '" + shown_name + "' needs an array of " + std::to_string(n) +
                   " numbers";
            return false;
        }
        // Reached only when every element is known to be a number, so the GetDouble calls below
        // cannot meet another type.
        out->type = n == 3 ? VEC3 : VEC4;
        out->shown = "[";
        for (rapidjson::SizeType i = 0; i < n; ++i) {
            out->numbers[i] = FloatOf(value[i].GetDouble());
            // The separator goes before each element but the first, so 1, 0.5 and 2 are shown as
            // [1, 0.5, 2].
            out->shown += (i ? ", " : "") + Number(value[i].GetDouble());
        }
        out->shown += "]";
    } else {
        *why = "variable '" + shown_name + "' has an unknown type '" + Echo(t) + "'";
        return false;
    }
    return true;
}

// Settings from an object holding them, or holding them under "cblparse";
// problems are told on the log, what is well-formed is taken.
Settings ReadSettings(const JsonValue& given, const std::string& folder, const Dispatcher& rpc) {
    Settings next;
    // The folder is the default root and stays in force when no usable 'root' is given, including
    // when the settings are not an object at all.
    next.root = folder;
    const JsonValue* v = &given;
    // Some clients send the section wrapped in its name, others send its content alone. When a
    // "cblparse" object is present only its members are read, and siblings of it are ignored.
    if (Member(given, "cblparse").IsObject()) v = &Member(given, "cblparse");
    if (!v->IsObject()) return next;
    const JsonValue& root = Member(*v, "root");
    if (root.IsString() && root.GetStringLength() > 0 &&
        StringOf(root).find('\0') == std::string_view::npos) {
        std::filesystem::path p{std::string(StringOf(root))};
        // A relative root is taken from the folder: with folder /work, "scripts" becomes
        // /work/scripts. With no folder it stays relative, and NormalPath decides whether it can
        // be used.
        if (p.is_relative() && !folder.empty()) p = std::filesystem::path(folder) / p;
        std::string normal;
        // When the path cannot be normalised, next.root keeps the folder set above.
        if (NormalPath(p.generic_string(), &normal)) next.root = normal;
    } else if (!root.IsNull()) {
        rpc.Tell("setting 'root' must be a string");
    }
    const JsonValue& vars = Member(*v, "variables");
    if (vars.IsArray()) {
        for (const JsonValue& item : vars.GetArray()) {
            SettingVariable var;
            std::string why;
            // Each item is judged alone: a malformed variable costs one log line and the others
            // are still taken, in the order given. Names that occur twice are both kept here.
            if (ReadVariable(item, &var, &why)) {
                next.variables.push_back(var);
            } else {
                rpc.Tell("setting 'variables': " + why);
            }
        }
    } else if (!vars.IsNull()) {
        rpc.Tell("setting 'variables' must be a list");
    }
    const JsonValue& entries = Member(*v, "entries");
    if (entries.IsArray()) {
        // Set even for an empty list, so that "no entries" given on purpose can be told from a
        // setting that is absent.
        next.entries_given = true;
        for (const JsonValue& e : entries.GetArray()) {
            // Items that are not strings are skipped without a log line.
            if (e.IsString()) next.entries.emplace_back(StringOf(e));
        }
    } else if (entries.IsString()) {
        // A bare string counts as a list of one name.
        next.entries_given = true;
        next.entries.emplace_back(StringOf(entries));
    } else if (!entries.IsNull()) {
        rpc.Tell("setting 'entries' must be a list of names");
    }
    return next;
}

std::string FolderOf(const JsonValue& params) {
    std::string path;
    const JsonValue& folders = Member(params, "workspaceFolders");
    // Only the first workspace folder is used. The branches are chosen by which field is present,
    // not by which one converts: if this URI gives no path, rootUri and rootPath are not tried and
    // the result is the empty string. A null or empty folder list does move on to them.
    if (folders.IsArray() && folders.Size() > 0 && Member(folders[0], "uri").IsString()) {
        if (PathOfUri(StringOf(Member(folders[0], "uri")), &path)) return path;
    } else if (Member(params, "rootUri").IsString()) {
        if (PathOfUri(StringOf(Member(params, "rootUri")), &path)) return path;
    } else if (Member(params, "rootPath").IsString()) {
        path = std::string(StringOf(Member(params, "rootPath")));
        if (path.find('\0') == std::string::npos) return path;
    }
    // An empty string means no folder; the initialize handler and ReadSettings both test for it
    // before using the path.
    return "";
}

// What is announced here has to agree with the handlers installed by Register and RegisterEditing:
// a client sends requests only for the features it finds in this object.
JsonValue Capabilities(JsonAllocator& a) {
    JsonValue caps(kObjectType);
    // Columns in every position sent or received therefore count UTF-16 code units, not bytes or
    // characters: a character outside the basic plane, such as an emoji, takes two.
    caps.AddMember("positionEncoding", "utf-16", a);
    JsonValue sync(kObjectType);
    sync.AddMember("openClose", true, a);
    sync.AddMember("change", 2, a);  // incremental
    JsonValue save(kObjectType);
    save.AddMember("includeText", false, a);
    // AddMember moves the value into the object and leaves `save` null, so a nested object must be
    // complete before it is added. The same holds for every nested value in the handlers below.
    sync.AddMember("save", save, a);
    caps.AddMember("textDocumentSync", sync, a);
    caps.AddMember("hoverProvider", true, a);
    caps.AddMember("definitionProvider", true, a);
    JsonValue completion(kObjectType);
    JsonValue triggers(kArrayType);
    for (const char* t : {"!", "(", ",", "%", "\"", " "}) {
        // StringRef stores only the pointer, which is enough because the loop runs over literals.
        triggers.PushBack(JsonValue(rapidjson::StringRef(t)), a);
    }
    completion.AddMember("triggerCharacters", triggers, a);
    caps.AddMember("completionProvider", completion, a);
    JsonValue signature(kObjectType);
    JsonValue sig_triggers(kArrayType);
    for (const char* t : {"(", ","}) sig_triggers.PushBack(JsonValue(rapidjson::StringRef(t)), a);
    signature.AddMember("triggerCharacters", sig_triggers, a);
    caps.AddMember("signatureHelpProvider", signature, a);
    caps.AddMember("documentSymbolProvider", true, a);
    caps.AddMember("documentFormattingProvider", true, a);
    caps.AddMember("documentRangeFormattingProvider", true, a);
    JsonValue rename(kObjectType);
    rename.AddMember("prepareProvider", true, a);
    caps.AddMember("renameProvider", rename, a);
    caps.AddMember("referencesProvider", true, a);
    caps.AddMember("documentHighlightProvider", true, a);
    JsonValue types(kArrayType), modifiers(kArrayType);
    // Tokens are later sent as numbers that index this list, and modifiers as bits whose positions
    // index the other, so the order of both tables must match the values that SemanticJson writes.
    for (const char* t : kSemanticTokenTypes) types.PushBack(JsonValue(rapidjson::StringRef(t)), a);
    for (const char* m : kSemanticTokenModifiers) {
        modifiers.PushBack(JsonValue(rapidjson::StringRef(m)), a);
    }
    JsonValue legend(kObjectType);
    legend.AddMember("tokenTypes", types, a);
    legend.AddMember("tokenModifiers", modifiers, a);
    JsonValue semantic(kObjectType);
    semantic.AddMember("legend", legend, a);
    semantic.AddMember("full", true, a);
    semantic.AddMember("range", true, a);
    caps.AddMember("semanticTokensProvider", semantic, a);
    caps.AddMember("foldingRangeProvider", true, a);
    JsonValue links(kObjectType);
    // Links are sent complete with their targets, so there is no second request to fill them in.
    links.AddMember("resolveProvider", false, a);
    caps.AddMember("documentLinkProvider", links, a);
    caps.AddMember("inlayHintProvider", true, a);
    caps.AddMember("workspaceSymbolProvider", true, a);
    JsonValue actions(kObjectType);
    JsonValue kinds(kArrayType);
    kinds.PushBack("quickfix", a);
    actions.AddMember("codeActionKinds", kinds, a);
    caps.AddMember("codeActionProvider", actions, a);
    return caps;
}

// A symbol as the events of its JSON, for a document to build: each object
// is made with exactly its members. (Built member by member, an object takes
// room for sixteen; on a large script's outline that cost more than all the
// rest.)
template <typename Handler>
void SymbolEvents(const FeatureSymbol& s, Handler& h) {
    // The last argument says not to copy the name. Only literals may be passed, since the finished
    // document keeps pointing at them.
    auto key = [&h](const char* name) {
        h.Key(name, rapidjson::SizeType(std::strlen(name)), false);
    };
    // Symbol text is copied (the last argument), because the JSON must not depend on the symbol
    // list staying alive. Bytes that are not valid UTF-8 are replaced first, and valid text, the
    // usual case, skips that extra string.
    auto text = [&h](const std::string& t) {
        if (IsValidUtf8(t)) {
            h.String(t.data(), rapidjson::SizeType(t.size()), true);
        } else {
            const std::string valid = ValidUtf8(t);
            h.String(valid.data(), rapidjson::SizeType(valid.size()), true);
        }
    };
    auto position = [&](CBLPARSE_TEXT_POSITION p) {
        h.StartObject();
        key("line");
        h.Uint(p.line);
        key("character");
        h.Uint(p.column);
        // The count must equal the number of keys just sent: the document takes that many members
        // off its stack to form the object, so a wrong number would corrupt everything built
        // around it.
        h.EndObject(2);
    };
    auto range = [&](const CBLPARSE_TEXT_RANGE& r) {
        h.StartObject();
        key("start");
        position(r.begin);
        key("end");
        position(r.end);
        h.EndObject(2);
    };
    h.StartObject();
    key("name");
    text(s.name);
    key("detail");
    text(s.detail);
    key("kind");
    h.Int(int(s.kind));
    key("range");
    range(s.range);
    key("selectionRange");
    range(s.selection);
    key("children");
    h.StartArray();
    // Children are written by recursion inside the parent's open array, so the call depth equals
    // the nesting depth of the outline.
    for (const FeatureSymbol& child : s.children) SymbolEvents(child, h);
    h.EndArray(rapidjson::SizeType(s.children.size()));
    // Six matches name, detail, kind, range, selectionRange and children; adding a key above means
    // raising it.
    h.EndObject(6);
}

// The outline as events (Populate's generator).
struct OutlineEvents {
    // Held by reference, so the list must outlive the generator. OutlineJson uses it within one
    // call.
    const std::vector<FeatureSymbol>& symbols;
    template <typename Handler>
    bool operator()(Handler& h) const {
        h.StartArray();
        for (const FeatureSymbol& s : symbols) SymbolEvents(s, h);
        // Populate adopts the value built on its stack only when the generator returns true, so
        // the handler's result has to be passed on.
        return h.EndArray(rapidjson::SizeType(symbols.size()));
    }
};

// The outline's JSON, made with `a`.
JsonValue OutlineJson(const std::vector<FeatureSymbol>& symbols, JsonAllocator& a) {
    // The document is built on the caller's allocator rather than one of its own, so the values
    // stay valid after `doc` is destroyed at the end of this function.
    rapidjson::GenericDocument<rapidjson::UTF8<>, JsonAllocator> doc(&a);
    OutlineEvents events{symbols};
    doc.Populate(events);
    JsonValue out;
    // Swapping takes over the root in constant time and leaves the document holding null; no part
    // of the tree is copied.
    out.Swap(doc);
    return out;
}

JsonValue Markdown(const std::string& text, JsonAllocator& a) {
    JsonValue v(kObjectType);
    v.AddMember("kind", "markdown", a);
    v.AddMember("value", JsonString(text, a), a);
    return v;
}

}  // namespace

// The handlers that Register installs capture `this`, so the server must stay at one address for
// its whole life and cannot be moved or copied once built.
LanguageServer::LanguageServer(Dispatcher::Output output, Dispatcher::Log log)
    : rpc_(std::move(output), std::move(log)) {
    Register();
}

// Returns null when the workspace has no analysis for the URI, and every caller has to allow for
// that. An analysis can span several files, so `file` receives the index of the document within
// it, which selects its entry in result.files and file_keys.
const ScriptModel* LanguageServer::ModelOf(const std::string& uri, uint32_t* file) {
    const ScriptAnalysis* analysis = ws_.AnalysisOf(uri, file);
    return analysis ? ModelFor(*analysis) : nullptr;
}

const ScriptModel* LanguageServer::ModelFor(const ScriptAnalysis& analysis) {
    // Models are built on first use and keyed by the address of their analysis. An address can be
    // used again once an analysis is freed, so an entry must not outlive its analysis; Refresh
    // empties the map for that reason.
    auto& model = models_[&analysis];
    if (!model) model = std::make_unique<ScriptModel>(analysis);
    return model.get();
}

// Builds the model of every analysis that has none yet, so the first rename or reference search
// after a change costs more than the next ones.
std::vector<const ScriptModel*> LanguageServer::AllModels() {
    std::vector<const ScriptModel*> out;
    for (const ScriptAnalysis* a : ws_.Analyses()) out.push_back(ModelFor(*a));
    return out;
}

// Answers a request from its saved JSON text, or runs `make` and saves what it gives when `make`
// sets its flag. Entries live until the next Refresh. The key holds only the name and the URI, so
// it suits only answers that depend on nothing else in the request; the handlers that take a range
// or a position do not use it.
Outcome LanguageServer::Kept(std::string_view method, const std::string& uri,
                             const std::function<Outcome(bool* keep)>& make) {
    std::string key(method);
    key += '\n';
    key += uri;
    if (const auto it = answers_.find(key); it != answers_.end()) {
        return Outcome::Written(it->second);
    }
    bool keep = false;
    Outcome outcome = make(&keep);
    // Errors, answers already in text form and results whose maker did not ask for it are passed
    // through unsaved, so the next request runs `make` again.
    if (!keep || outcome.code != 0 || outcome.written) return outcome;
    // Text is stored rather than the JSON value, because the value was made with the request's
    // allocator and the cache must not depend on it.
    auto text = std::make_shared<const std::string>(Serialize(outcome.result));
    answers_[key] = text;
    return Outcome::Written(std::move(text));
}

void LanguageServer::Refresh(const std::vector<std::string>& changed, const std::string& always,
                             bool all) {
    // Both caches go before the workspace works, since they were derived from analyses it may now
    // replace. Emptying them afterwards would leave models keyed by, and referring to, analyses
    // that are gone. Everything is dropped, not just what belongs to `changed`, because one file
    // can be part of several analyses.
    models_.clear();
    answers_.clear();
    const std::vector<std::string> redone = ws_.Refresh(changed, all);
    // `changed` holds file keys, while `redone` and `always` hold URIs.
    Publish(redone, always);
}

// Sends the diagnostics of each listed document whose message differs from the last one sent, and
// those of `always` in any case. An empty `always` forces nothing.
void LanguageServer::Publish(const std::vector<std::string>& uris, const std::string& always) {
    std::vector<std::string> list = uris;
    // The forced document is added once, and only if the workspace holds it, so a save notice for
    // an unknown URI publishes nothing.
    if (!always.empty() && std::find(list.begin(), list.end(), always) == list.end() &&
        ws_.Document(always)) {
        list.push_back(always);
    }
    for (const std::string& uri : list) {
        rapidjson::Document doc(kObjectType);
        JsonAllocator& a = doc.GetAllocator();
        JsonValue diagnostics(kArrayType);
        uint32_t file = 0;
        // Without an analysis the array stays empty, and the message then clears whatever the
        // client was showing for the document.
        if (const ScriptAnalysis* analysis = ws_.AnalysisOf(uri, &file)) {
            for (const FeatureDiagnostic& d : DiagnosticsOf(*analysis, analysis->file_keys[file])) {
                JsonValue v(kObjectType);
                v.AddMember("range", RangeJson(d.range, a), a);
                v.AddMember("severity", int(d.severity), a);
                v.AddMember("source", "cblparse", a);
                v.AddMember("message", JsonString(d.message, a), a);
                if (!d.related.empty()) {
                    JsonValue related(kArrayType);
                    for (const auto& [place, message] : d.related) {
                        const std::string target = ws_.UriOfKey(place.key);
                        // A related place whose key has no URI cannot be opened by the client, so
                        // it is left out and the diagnostic itself is still sent.
                        if (target.empty()) continue;
                        JsonValue location(kObjectType);
                        location.AddMember("uri", JsonString(target, a), a);
                        location.AddMember("range", RangeJson(place.range, a), a);
                        JsonValue info(kObjectType);
                        info.AddMember("location", location, a);
                        info.AddMember("message", JsonString(message, a), a);
                        related.PushBack(info, a);
                    }
                    v.AddMember("relatedInformation", related, a);
                }
                diagnostics.PushBack(v, a);
            }
        }
        JsonValue params(kObjectType);
        params.AddMember("uri", JsonString(uri, a), a);
        params.AddMember("diagnostics", diagnostics, a);
        const std::string body = Serialize(params);
        // For a URI not published before, the lookup creates an empty string, which no serialised
        // object can equal, so the first message is sent even when it has no diagnostics.
        if (uri != always && published_[uri] == body) continue;
        published_[uri] = body;
        rpc_.Notify("textDocument/publishDiagnostics", params, a);
    }
}

void LanguageServer::Register() {
    rpc_.On("initialize", [this](const JsonValue& params, JsonAllocator& a) {
        // The folder is kept in a member because later configuration changes resolve a relative
        // root against it again. It has to be set before ReadSettings is called below.
        folder_ = FolderOf(params);
        std::string normal;
        // If the path cannot be normalised, the folder stays as the client gave it.
        if (!folder_.empty() && NormalPath(folder_, &normal)) folder_ = normal;
        ws_.SetSettings(ReadSettings(Member(params, "initializationOptions"), folder_, rpc_));
        const JsonValue& watched =
            Member(Member(Member(params, "capabilities"), "workspace"), "didChangeWatchedFiles");
        // Only remembered here: the protocol does not let a server send this kind of request until
        // initialize has been answered, so the registration waits for "initialized". A client that
        // leaves out any level of the capability counts as not supporting it.
        watch_files_ = Member(watched, "dynamicRegistration").IsTrue();
        JsonValue result(kObjectType);
        result.AddMember("capabilities", Capabilities(a), a);
        JsonValue info(kObjectType);
        info.AddMember("name", "cblparse-lsp", a);
        info.AddMember("version", rapidjson::StringRef(kServerVersion), a);
        result.AddMember("serverInfo", info, a);
        return Outcome::Result(std::move(result));
    });
    rpc_.On("initialized", [this](const JsonValue&, JsonAllocator&) {
        if (watch_files_) {
            // The scripts on disk: a change there reaches every open
            // document that includes the file.
            rapidjson::Document doc(kObjectType);
            JsonAllocator& a = doc.GetAllocator();
            JsonValue watcher(kObjectType);
            watcher.AddMember("globPattern", "**/*.ini", a);
            JsonValue watchers(kArrayType);
            watchers.PushBack(watcher, a);
            JsonValue options(kObjectType);
            options.AddMember("watchers", watchers, a);
            JsonValue registration(kObjectType);
            registration.AddMember("id", "cblparse-watched-files", a);
            registration.AddMember("method", "workspace/didChangeWatchedFiles", a);
            registration.AddMember("registerOptions", options, a);
            JsonValue list(kArrayType);
            list.PushBack(registration, a);
            JsonValue params(kObjectType);
            params.AddMember("registrations", list, a);
            rpc_.Request("client/registerCapability", params, a);
        }
        return Outcome();
    });
    rpc_.On("workspace/didChangeConfiguration", [this](const JsonValue& params, JsonAllocator&) {
        ws_.SetSettings(ReadSettings(Member(params, "settings"), folder_, rpc_));
        // Forgetting what was sent makes every document that is redone publish again, even where
        // the new settings leave its diagnostics the same. It must happen before Refresh, which
        // publishes.
        published_.clear();
        Refresh({}, "", true);
        return Outcome();
    });
    rpc_.On("workspace/didChangeWatchedFiles", [this](const JsonValue& params, JsonAllocator&) {
        ParamReader p;
        const JsonValue* changes = p.Array(params, "changes");
        if (!p.ok()) return Outcome::BadParams(p.why());
        std::vector<std::string> keys;
        for (const JsonValue& change : changes->GetArray()) {
            const std::string key = ws_.DiskChanged(std::string(StringOf(Member(change, "uri"))));
            // An empty key means the change on disk concerns nothing to be redone.
            if (!key.empty()) keys.push_back(key);
        }
        // Skipped when no key was collected, as Refresh would throw away all cached models and
        // answers for nothing. The empty second argument forces no document, so only diagnostics
        // that changed are sent.
        if (!keys.empty()) Refresh(keys, "");
        return Outcome();
    });
    rpc_.On("textDocument/didOpen", [this](const JsonValue& params, JsonAllocator&) {
        ParamReader p;
        const JsonValue& doc = p.Object(params, "textDocument");
        const std::string uri(p.String(doc, "uri"));
        std::string text(p.String(doc, "text"));
        if (!p.ok()) return Outcome::BadParams(p.why());
        const JsonValue& version = Member(doc, "version");
        // A missing or non-integer version counts as 0. The text is moved into the workspace and
        // must not be used after this call.
        switch (ws_.Open(uri, std::move(text), version.IsInt64() ? version.GetInt64() : 0)) {
            case Workspace::OpenResult::kTooMany:
                rpc_.Tell("too many open documents; '" + Echo(uri) + "' is not checked");
                return Outcome();
            case Workspace::OpenResult::kRefusedUri:
                rpc_.Tell("a URI with a NUL names no document: '" + Echo(uri) + "'");
                return Outcome();
            case Workspace::OpenResult::kOpen:
                break;
        }
        // Naming the document as the forced one makes sure its opening is answered with
        // diagnostics, even an empty list.
        Refresh({ws_.KeyOfUri(uri)}, uri);
        return Outcome();
    });
    rpc_.On("textDocument/didChange", [this](const JsonValue& params, JsonAllocator&) {
        ParamReader p;
        const JsonValue& doc = p.Object(params, "textDocument");
        const std::string uri(p.String(doc, "uri"));
        const JsonValue* list = p.Array(params, "contentChanges");
        if (!p.ok()) return Outcome::BadParams(p.why());
        std::vector<TextChange> changes;
        // The order must be kept: the protocol defines each range against the text left by the
        // change before it, not against the text before the whole batch.
        for (const JsonValue& change : list->GetArray()) {
            TextChange c;
            c.text = std::string(p.String(change, "text"));
            if (change.HasMember("range")) {
                const JsonValue& range = p.Object(change, "range");
                const CBLPARSE_TEXT_POSITION start = ReadPosition(p, range, "start");
                const CBLPARSE_TEXT_POSITION end = ReadPosition(p, range, "end");
                c.start = {start.line, start.column};
                c.end = {end.line, end.column};
            } else {
                // A change without a range replaces the entire text.
                c.whole = true;
            }
            // Checked for each change but before anything is applied, so one malformed change
            // rejects the whole batch and the document is never left half edited.
            if (!p.ok()) return Outcome::BadParams(p.why());
            changes.push_back(std::move(c));
        }
        const JsonValue& version = Member(doc, "version");
        if (!ws_.Change(uri, changes, version.IsInt64() ? version.GetInt64() : 0)) {
            rpc_.Tell("didChange for a document not open: " + Echo(uri));
            return Outcome();
        }
        Refresh({ws_.KeyOfUri(uri)}, uri);
        return Outcome();
    });
    rpc_.On("textDocument/didSave", [this](const JsonValue& params, JsonAllocator&) {
        ParamReader p;
        const std::string uri(p.String(p.Object(params, "textDocument"), "uri"));
        if (!p.ok()) return Outcome::BadParams(p.why());
        // Saving triggers no new analysis, since the edits already arrived through didChange; the
        // current diagnostics are just sent again, changed or not.
        Publish({}, uri);
        return Outcome();
    });
    rpc_.On("textDocument/didClose", [this](const JsonValue& params, JsonAllocator&) {
        ParamReader p;
        const std::string uri(p.String(p.Object(params, "textDocument"), "uri"));
        if (!p.ok()) return Outcome::BadParams(p.why());
        // The key is taken while the document is still open and is used after it has been closed.
        const std::string key = ws_.KeyOfUri(uri);
        // Closing a document that is not open ends here, before any message is sent or any cache
        // dropped.
        if (!ws_.Close(uri)) return Outcome();
        // Without this, the record would still hold the old message after the client has been told
        // to clear it, and an equal one could later be withheld.
        published_.erase(uri);
        // A closed document's messages go with it.
        rapidjson::Document doc(kObjectType);
        JsonAllocator& a = doc.GetAllocator();
        JsonValue empty(kObjectType);
        empty.AddMember("uri", JsonString(uri, a), a);
        empty.AddMember("diagnostics", JsonValue(kArrayType), a);
        rpc_.Notify("textDocument/publishDiagnostics", empty, a);
        // Whatever the workspace redoes because of this file is published only where its
        // diagnostics changed. It runs after Close so that the closed text no longer takes part.
        Refresh({key}, "");
        return Outcome();
    });

    // The features: a document and (but for the outline) a position.
    auto at = [](const JsonValue& params, bool with_position, std::string* uri,
                 CBLPARSE_TEXT_POSITION* position, std::string* why) {
        ParamReader p;
        *uri = std::string(p.String(p.Object(params, "textDocument"), "uri"));
        // When no position is asked for, `position` is left unset; the outline passes one that it
        // never reads.
        if (with_position) *position = ReadPosition(p, params, "position");
        *why = p.why();
        return p.ok();
    };
    rpc_.On("textDocument/hover", [this, at](const JsonValue& params, JsonAllocator& a) {
        std::string uri, why;
        CBLPARSE_TEXT_POSITION position;
        if (!at(params, true, &uri, &position, &why)) return Outcome::BadParams(why);
        uint32_t file = 0;
        const ScriptModel* model = ModelOf(uri, &file);
        const auto hover = model ? HoverAt(*model, file, position, ws_.settings()) : std::nullopt;
        // No model and nothing to show at the position end alike, in an empty outcome rather than
        // an error.
        if (!hover) return Outcome();
        JsonValue v(kObjectType);
        v.AddMember("contents", Markdown(hover->markdown, a), a);
        v.AddMember("range", RangeJson(hover->range, a), a);
        return Outcome::Result(std::move(v));
    });
    rpc_.On("textDocument/definition", [this, at](const JsonValue& params, JsonAllocator& a) {
        std::string uri, why;
        CBLPARSE_TEXT_POSITION position;
        if (!at(params, true, &uri, &position, &why)) return Outcome::BadParams(why);
        uint32_t file = 0;
        const ScriptModel* model = ModelOf(uri, &file);
        const auto place = model ? DefinitionAt(*model, file, position) : std::nullopt;
        if (!place) return Outcome();
        const std::string target = ws_.UriOfKey(place->key);
        // The declaration can lie in a place whose key maps to no URI; there is then nowhere to
        // send the client.
        if (target.empty()) return Outcome();
        JsonValue v(kObjectType);
        v.AddMember("uri", JsonString(target, a), a);
        v.AddMember("range", RangeJson(place->range, a), a);
        return Outcome::Result(std::move(v));
    });
    rpc_.On("textDocument/completion", [this, at](const JsonValue& params, JsonAllocator& a) {
        std::string uri, why;
        CBLPARSE_TEXT_POSITION position;
        if (!at(params, true, &uri, &position, &why)) return Outcome::BadParams(why);
        uint32_t file = 0;
        const ScriptModel* model = ModelOf(uri, &file);
        // Created before the model is looked at, so a document without an analysis gets an empty
        // list.
        JsonValue items(kArrayType);
        if (model) {
            for (const FeatureCompletion& c :
                 CompletionAt(*model, file, position, ws_.settings(), ws_.KnownKeys())) {
                JsonValue item(kObjectType);
                item.AddMember("label", JsonString(c.label, a), a);
                item.AddMember("kind", int(c.kind), a);
                if (!c.detail.empty()) item.AddMember("detail", JsonString(c.detail, a), a);
                // A client filters by the label when filterText is absent, so it is sent only
                // where the two differ, which keeps long lists smaller.
                if (c.filter != c.label) item.AddMember("filterText", JsonString(c.filter, a), a);
                items.PushBack(item, a);
            }
        }
        return Outcome::Result(std::move(items));
    });
    rpc_.On("textDocument/signatureHelp", [this, at](const JsonValue& params, JsonAllocator& a) {
        std::string uri, why;
        CBLPARSE_TEXT_POSITION position;
        if (!at(params, true, &uri, &position, &why)) return Outcome::BadParams(why);
        uint32_t file = 0;
        const ScriptModel* model = ModelOf(uri, &file);
        const auto s = model ? SignatureAt(*model, file, position) : std::nullopt;
        if (!s) return Outcome();
        JsonValue parameters(kArrayType);
        // Each parameter is given as a pair of offsets into the signature's label, the end
        // exclusive: in "foo(a, b)" the second parameter is [7, 8]. The label must therefore be
        // sent exactly as the offsets were computed for it.
        for (const auto& [begin, end] : s->parameters) {
            JsonValue range(kArrayType);
            range.PushBack(begin, a);
            range.PushBack(end, a);
            JsonValue parameter(kObjectType);
            parameter.AddMember("label", range, a);
            parameters.PushBack(parameter, a);
        }
        JsonValue signature(kObjectType);
        signature.AddMember("label", JsonString(s->label, a), a);
        signature.AddMember("documentation", Markdown(s->documentation, a), a);
        signature.AddMember("parameters", parameters, a);
        JsonValue signatures(kArrayType);
        signatures.PushBack(signature, a);
        JsonValue v(kObjectType);
        v.AddMember("signatures", signatures, a);
        v.AddMember("activeSignature", 0, a);
        v.AddMember("activeParameter", s->active, a);
        return Outcome::Result(std::move(v));
    });
    rpc_.On("textDocument/documentSymbol", [this, at](const JsonValue& params, JsonAllocator& a) {
        std::string uri, why;
        CBLPARSE_TEXT_POSITION position;
        if (!at(params, false, &uri, &position, &why)) return Outcome::BadParams(why);
        return Kept("outline", uri, [&](bool* keep) {
            uint32_t file = 0;
            // The outline needs only the syntax tree, so it asks for the analysis directly and
            // spares the cost of building a model.
            const ScriptAnalysis* analysis = ws_.AnalysisOf(uri, &file);
            // The keep flag is still false here, so the missing outline is not saved.
            if (!analysis) return Outcome();
            *keep = true;
            return Outcome::Result(OutlineJson(OutlineOf(analysis->result.files[file].tree), a));
        });
    });
    RegisterEditing();
}

namespace {

// The protocol's code for a request that was understood but cannot be done.
constexpr int kRequestFailed = -32803;

JsonValue EditJson(const CBLPARSE_TEXT_RANGE& range, const std::string& text, JsonAllocator& a) {
    JsonValue v(kObjectType);
    v.AddMember("range", RangeJson(range, a), a);
    v.AddMember("newText", JsonString(text, a), a);
    return v;
}

JsonValue LocationJson(const std::string& uri, const CBLPARSE_TEXT_RANGE& range, JsonAllocator& a) {
    JsonValue v(kObjectType);
    v.AddMember("uri", JsonString(uri, a), a);
    v.AddMember("range", RangeJson(range, a), a);
    return v;
}

// The protocol's relative encoding: each token's line and start from the one before.
JsonValue SemanticJson(const std::vector<FeatureSemanticToken>& tokens, JsonAllocator& a) {
    JsonValue data(kArrayType);
    uint32_t line = 0, column = 0;
    for (const FeatureSemanticToken& t : tokens) {
        data.PushBack(t.line - line, a);
        // A start is relative only within a line. On a new line it is the plain column, since the
        // token before says nothing about it.
        data.PushBack(t.line == line ? t.column - column : t.column, a);
        data.PushBack(t.length, a);
        data.PushBack(uint32_t(t.type), a);
        data.PushBack(t.modifiers, a);
        line = t.line;
        column = t.column;
    }
    JsonValue v(kObjectType);
    v.AddMember("data", data, a);
    return v;
}

CBLPARSE_TEXT_RANGE ReadRange(ParamReader& p, const JsonValue& params) {
    const JsonValue& range = p.Object(params, "range");
    // As with ReadPosition, the range counts only after p.ok() has been checked.
    return {ReadPosition(p, range, "start"), ReadPosition(p, range, "end")};
}

// Limits how many symbols are asked for. The handler may send fewer, because it drops those
// without a URI after the limit was applied.
constexpr std::size_t kMaxWorkspaceSymbols = 1000;

}  // namespace

// The helper lambdas below are locals, so the handlers capture them by value; a capture by
// reference would dangle as soon as this method returns.
void LanguageServer::RegisterEditing() {
    // The document's URI (and its tree), the feature's params read by `more`.
    struct Doc {
        std::string uri;
        uint32_t file = 0;
        // Model and tree are borrowed from the caches and the workspace. They hold only until the
        // next Refresh, so a Doc must not be kept beyond its request.
        const ScriptModel* model = nullptr;
        const CBLPARSE_SYNTAX_TREE* tree = nullptr;
    };
    auto doc = [this](const JsonValue& params, ParamReader& p) {
        Doc d;
        d.uri = std::string(p.String(p.Object(params, "textDocument"), "uri"));
        // Two outcomes look alike in the Doc: bad parameters and a document without an analysis
        // both leave the pointers null. Callers test p.ok() first and the pointers after it.
        if (!p.ok()) return d;
        d.model = ModelOf(d.uri, &d.file);
        if (d.model) d.tree = &d.model->analysis().result.files[d.file].tree;
        return d;
    };
    auto formatted = [this](const Doc& d, const FeatureFormatting& f, JsonAllocator& a) {
        JsonValue edits(kArrayType);
        // A refusal goes to the log and the client gets an empty edit list, which leaves its text
        // untouched.
        if (!f.ok) {
            rpc_.Tell("not formatted: '" + Echo(d.uri) + "': " + f.why);
            return Outcome::Result(std::move(edits));
        }
        for (const FeatureEdit& e : f.edits) edits.PushBack(EditJson(e.range, e.text, a), a);
        return Outcome::Result(std::move(edits));
    };
    rpc_.On("textDocument/formatting",
            [this, doc, formatted](const JsonValue& params, JsonAllocator& a) {
                ParamReader p;
                const Doc d = doc(params, p);
                if (!p.ok()) return Outcome::BadParams(p.why());
                if (!d.tree) return Outcome::Result(JsonValue(kArrayType));
                // The options do not change what the formatter writes.
                return Kept("formatting", d.uri, [&](bool* keep) {
                    // Only a success is saved, so a document that cannot be formatted is tried
                    // again on every request and the reason is logged each time.
                    const FeatureFormatting f = FormatDocument(*d.tree);
                    *keep = f.ok;
                    return formatted(d, f, a);
                });
            });
    rpc_.On("textDocument/rangeFormatting",
            [doc, formatted](const JsonValue& params, JsonAllocator& a) {
                ParamReader p;
                const Doc d = doc(params, p);
                const CBLPARSE_TEXT_RANGE range = ReadRange(p, params);
                if (!p.ok()) return Outcome::BadParams(p.why());
                if (!d.tree) return Outcome::Result(JsonValue(kArrayType));
                // Not run through Kept, whose key has no room for the range.
                return formatted(d, FormatRange(*d.tree, range), a);
            });

    // The declaration or constant at the request's position.
    auto target = [doc](const JsonValue& params, ParamReader& p, Doc* d, std::string* why) {
        *d = doc(params, p);
        const CBLPARSE_TEXT_POSITION at = ReadPosition(p, params, "position");
        std::optional<NameTarget> t;
        // Runs only with valid parameters and a model, so a returned target implies that d->model
        // is set. With no target, `why` tells the cases apart: empty means that nothing nameable
        // is there, otherwise it holds the reason for refusing.
        if (p.ok() && d->model) t = NameTargetAt(*d->model, d->file, at, why);
        return t;
    };
    rpc_.On("textDocument/prepareRename", [target](const JsonValue& params, JsonAllocator& a) {
        ParamReader p;
        Doc d;
        std::string why;
        const auto t = target(params, p, &d, &why);
        if (!p.ok()) return Outcome::BadParams(p.why());
        // Nothing at the position is a normal empty answer; a name that may not be renamed is an
        // error, so that the client can show the reason.
        if (!t) return why.empty() ? Outcome() : Outcome::Error(kRequestFailed, why);
        JsonValue v(kObjectType);
        v.AddMember("range", RangeJson(t->range, a), a);
        v.AddMember("placeholder", JsonString(t->name, a), a);
        return Outcome::Result(std::move(v));
    });
    rpc_.On("textDocument/rename", [this, target](const JsonValue& params, JsonAllocator& a) {
        ParamReader p;
        Doc d;
        std::string why;
        const auto t = target(params, p, &d, &why);
        // Read before the check below, so a missing newName is reported as bad parameters like the
        // other fields.
        const std::string name(p.String(params, "newName"));
        if (!p.ok()) return Outcome::BadParams(p.why());
        if (!t) return Outcome::Error(kRequestFailed, why.empty() ? "nothing to rename here" : why);
        std::vector<FeatureEdit> edits;
        // All models are searched, since the name may be used in scripts other than the one the
        // request came from.
        if (!RenameEdits(AllModels(), *t, name, &edits, &why)) {
            return Outcome::Error(kRequestFailed, why);
        }
        // The edits are grouped by file through pointers into `edits`, which therefore must not
        // grow or be reordered from here on. The map also gives the files a fixed order in the
        // answer.
        std::map<std::string, std::vector<const FeatureEdit*>> by_uri;
        for (const FeatureEdit& e : edits) {
            const std::string uri = ws_.UriOfKey(e.key);
            // One place that cannot be edited refuses the whole rename; applying the rest would
            // leave two names for the same thing.
            if (uri.empty()) {
                return Outcome::Error(kRequestFailed,
                                      "cannot rename: `" + e.key + "` names no file to edit");
            }
            by_uri[uri].push_back(&e);
        }
        JsonValue changes(kObjectType);
        for (const auto& [uri, list] : by_uri) {
            JsonValue v(kArrayType);
            for (const FeatureEdit* e : list) v.PushBack(EditJson(e->range, e->text, a), a);
            changes.AddMember(JsonString(uri, a), v, a);
        }
        JsonValue result(kObjectType);
        result.AddMember("changes", changes, a);
        return Outcome::Result(std::move(result));
    });
    rpc_.On("textDocument/references", [this, target](const JsonValue& params, JsonAllocator& a) {
        ParamReader p;
        Doc d;
        std::string why;
        const auto t = target(params, p, &d, &why);
        if (!p.ok()) return Outcome::BadParams(p.why());
        JsonValue list(kArrayType);
        if (!t) return Outcome::Result(std::move(list));
        // A request without the context or its flag counts as not wanting the declaration.
        const bool with_definition =
            Member(Member(params, "context"), "includeDeclaration").IsTrue();
        for (const FeatureReference& r : ReferencesOf(AllModels(), *t)) {
            const std::string uri = ws_.UriOfKey(r.place.key);
            if (uri.empty() || (r.definition && !with_definition)) continue;
            list.PushBack(LocationJson(uri, r.place.range, a), a);
        }
        return Outcome::Result(std::move(list));
    });
    rpc_.On("textDocument/documentHighlight", [target](const JsonValue& params, JsonAllocator& a) {
        ParamReader p;
        Doc d;
        std::string why;
        const auto t = target(params, p, &d, &why);
        if (!p.ok()) return Outcome::BadParams(p.why());
        JsonValue list(kArrayType);
        if (!t) return Outcome::Result(std::move(list));
        // The model is certain to be there, because `target` gives a result only when it has one.
        const std::string& key = d.model->analysis().file_keys[d.file];
        // Only this document's model is searched, as highlights never leave the file. The analysis
        // can cover other files too, hence the comparison of keys below.
        for (const FeatureReference& r : ReferencesOf({d.model}, *t)) {
            if (r.place.key != key) continue;
            JsonValue v(kObjectType);
            v.AddMember("range", RangeJson(r.place.range, a), a);
            v.AddMember("kind", r.definition ? 3 : 2, a);  // write, read
            list.PushBack(v, a);
        }
        return Outcome::Result(std::move(list));
    });

    rpc_.On("textDocument/semanticTokens/full",
            [this, doc](const JsonValue& params, JsonAllocator& a) {
                ParamReader p;
                const Doc d = doc(params, p);
                if (!p.ok()) return Outcome::BadParams(p.why());
                // A document without a tree gets an empty `data` array and not a null, and the
                // answer is not saved.
                if (!d.tree) return Outcome::Result(SemanticJson({}, a));
                return Kept("semanticTokens", d.uri, [&](bool* keep) {
                    *keep = true;
                    return Outcome::Result(SemanticJson(SemanticTokensOf(*d.tree), a));
                });
            });
    rpc_.On("textDocument/semanticTokens/range", [doc](const JsonValue& params, JsonAllocator& a) {
        ParamReader p;
        const Doc d = doc(params, p);
        // The range is read even if the document's URI was bad: the reader collects the failure,
        // and the one check below covers both.
        const CBLPARSE_TEXT_RANGE range = ReadRange(p, params);
        if (!p.ok()) return Outcome::BadParams(p.why());
        return Outcome::Result(SemanticJson(
            d.tree ? SemanticTokensOf(*d.tree, range) : std::vector<FeatureSemanticToken>(), a));
    });
    // A request on a document (and a range of it) answered with a list:
    // `fill` adds the items to it.
    auto listed = [doc](bool with_range, auto fill) {
        // The returned handler owns copies of `doc` and `fill`, since both are gone by the time a
        // request arrives.
        return [doc, with_range, fill](const JsonValue& params, JsonAllocator& a) {
            ParamReader p;
            const Doc d = doc(params, p);
            CBLPARSE_TEXT_RANGE range;
            // For requests without a range the variable stays unset; the functions passed with
            // `false` leave that parameter unnamed and so cannot read it.
            if (with_range) range = ReadRange(p, params);
            if (!p.ok()) return Outcome::BadParams(p.why());
            JsonValue list(kArrayType);
            // Called even when the document has no analysis, so each `fill` must test d.tree or
            // d.model itself before using it.
            fill(params, d, range, list, a);
            return Outcome::Result(std::move(list));
        };
    };
    // Held in a variable rather than registered directly, so that the handler below can put the
    // saved answers in front of it.
    auto folds = listed(false, [](const JsonValue&, const Doc& d, CBLPARSE_TEXT_RANGE,
                                  JsonValue& list, JsonAllocator& a) {
        if (!d.tree) return;
        for (const FeatureFold& f : FoldsOf(*d.tree)) {
            JsonValue v(kObjectType);
            v.AddMember("startLine", f.start_line, a);
            v.AddMember("endLine", f.end_line, a);
            // The kind is optional in the protocol, and other folds are sent without one.
            if (f.comment) v.AddMember("kind", "comment", a);
            list.PushBack(v, a);
        }
    });
    rpc_.On("textDocument/foldingRange", [this, folds](const JsonValue& params, JsonAllocator& a) {
        ParamReader p;
        const std::string uri(p.String(p.Object(params, "textDocument"), "uri"));
        // The URI is read here only to form the cache key. When that fails, the inner handler
        // reads the parameters again and reports the error itself.
        if (!p.ok()) return folds(params, a);
        return Kept("folds", uri, [&](bool* keep) {
            *keep = true;
            return folds(params, a);
        });
    });
    rpc_.On("textDocument/documentLink",
            listed(false, [this](const JsonValue&, const Doc& d, CBLPARSE_TEXT_RANGE,
                                 JsonValue& list, JsonAllocator& a) {
                if (!d.model) return;
                for (const FeaturePlace& link : IncludeLinksOf(*d.model, d.file)) {
                    const std::string uri = ws_.UriOfKey(link.key);
                    // An include that maps to no URI gets no link.
                    if (uri.empty()) continue;
                    JsonValue v(kObjectType);
                    v.AddMember("range", RangeJson(link.range, a), a);
                    v.AddMember("target", JsonString(uri, a), a);
                    list.PushBack(v, a);
                }
            }));
    rpc_.On("textDocument/inlayHint",
            listed(true, [](const JsonValue&, const Doc& d, CBLPARSE_TEXT_RANGE range,
                            JsonValue& list, JsonAllocator& a) {
                if (!d.model) return;
                for (const FeatureInlayHint& h : InlayHintsOf(*d.model, d.file, range)) {
                    JsonValue v(kObjectType);
                    v.AddMember("position", PositionJson(h.position, a), a);
                    v.AddMember("label", JsonString(h.label, a), a);
                    v.AddMember("kind", 2, a);  // a parameter's name
                    // Asks the editor for a gap between the label and the argument that follows
                    // it.
                    v.AddMember("paddingRight", true, a);
                    list.PushBack(v, a);
                }
            }));
    rpc_.On("textDocument/codeAction",
            listed(true, [](const JsonValue& params, const Doc& d, CBLPARSE_TEXT_RANGE range,
                            JsonValue& list, JsonAllocator& a) {
                const JsonValue& only = Member(Member(params, "context"), "only");
                // Without a filter every kind is welcome. With one, the list must hold "quickfix"
                // or the empty kind, which the protocol uses for all kinds: ["refactor"] gives an
                // empty answer, and so does an empty list.
                bool wanted = !only.IsArray();
                if (only.IsArray()) {
                    for (const JsonValue& kind : only.GetArray()) {
                        wanted = wanted || (kind.IsString() && (StringOf(kind) == "quickfix" ||
                                                                StringOf(kind).empty()));
                    }
                }
                if (!d.model || !wanted) return;
                for (const FeatureCodeAction& action : QuickFixesAt(*d.model, d.file, range)) {
                    JsonValue edits(kArrayType);
                    for (const FeatureEdit& e : action.edits)
                        edits.PushBack(EditJson(e.range, e.text, a), a);
                    JsonValue changes(kObjectType);
                    // All edits of a fix are filed under the requesting document, so their ranges
                    // must be positions in that document.
                    changes.AddMember(JsonString(d.uri, a), edits, a);
                    JsonValue edit(kObjectType);
                    edit.AddMember("changes", changes, a);
                    JsonValue v(kObjectType);
                    v.AddMember("title", JsonString(action.title, a), a);
                    v.AddMember("kind", "quickfix", a);
                    if (action.preferred) v.AddMember("isPreferred", true, a);
                    v.AddMember("edit", edit, a);
                    list.PushBack(v, a);
                }
            }));
    rpc_.On("workspace/symbol", [this](const JsonValue& params, JsonAllocator& a) {
        const JsonValue& query = Member(params, "query");
        // An empty query string is accepted and passed on; only a missing or non-string one is
        // refused.
        if (!query.IsString()) return Outcome::BadParams("workspace/symbol needs a string 'query'");
        JsonValue list(kArrayType);
        for (const FeatureWorkspaceSymbol& s :
             WorkspaceSymbols(ws_.Analyses(), std::string(StringOf(query)), kMaxWorkspaceSymbols)) {
            const std::string uri = ws_.UriOfKey(s.place.key);
            if (uri.empty()) continue;
            JsonValue v(kObjectType);
            v.AddMember("name", JsonString(s.name, a), a);
            v.AddMember("kind", int(s.kind), a);
            v.AddMember("location", LocationJson(uri, s.place.range, a), a);
            list.PushBack(v, a);
        }
        return Outcome::Result(std::move(list));
    });
}

int Serve(FrameReader::Source in, const std::function<void(const std::string&)>& out,
          const Dispatcher::Log& log, std::size_t max_content_length) {
    // The callback holds `out` by reference, which is sound because the server is a local and ends
    // before the caller's function can go away.
    LanguageServer server([&out](const std::string& body) { out(FrameOf(body)); }, log);
    FrameReader reader(std::move(in), max_content_length);
    std::string body, problem;
    for (;;) {
        const FrameResult r = reader.Next(&body, &problem);
        if (r == FrameResult::kEnd) break;
        // A bad frame is logged and reading goes on with the next one, so a single broken message
        // does not end the session.
        if (r != FrameResult::kMessage) {
            log("cblparse-lsp: " + problem);
            continue;
        }
        server.Handle(body);
        // Tested after every message, so nothing that follows the exit notification is read.
        if (server.Exited()) return server.ExitCode();
    }
    // The input ended without an exit message, which counts as a failure: the process code is 1
    // whatever was handled before.
    return 1;
}
