// server_harness.h - cblparse-lsp in the test's own process: the messages a
// client would send, built from short JSON, and what the server sends back,
// parsed; a game tree in a private folder as the workspace root.
#pragma once

#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <memory>
#include <string>
#include <vector>

#include "lsp/language_server.h"
#include "lsp/workspace/file_uri.h"
#include "tests/common/temp_dir.h"

namespace lsp_test {

// Runs a LanguageServer inside the test and turns short calls into JSON-RPC messages. Text values
// go through Quote, which adds the quotes and escapes, and the pieces are joined into a body for
// Send. While the server handles a message, what it sends back lands in Received, which sorts it
// into answers, published diagnostics and the server's own requests. Tests then look at the
// returned document, at Diagnostics and Publications, or at the raw bodies. Initialize comes
// before the document calls, as the protocol wants.
inline std::string Quote(const std::string& text) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(text.data(), rapidjson::SizeType(text.size()));
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Gives a position object as JSON text: Pos(2, 5) is {"line":2,"character":5}. The protocol counts
// both from 0.
inline std::string Pos(unsigned line, unsigned character) {
    return R"({"line":)" + std::to_string(line) + R"(,"character":)" + std::to_string(character) +
           "}";
}

// The server's callbacks hold the address of this object, so it must not be moved or copied while
// the server lives.
class Harness {
public:
    Harness()
        : server_(std::make_unique<LanguageServer>(
              [this](const std::string& body) { Received(body); },
              [this](const std::string& line) { log += line + "\n"; })) {}

    // This folder is the rootUri that Initialize sends, and Uri and Write resolve names against
    // it, so a name means the same file on disk and in messages.
    test_files::TempDir dir{"lsp_server"};
    std::string log;
    // Holds each body as received, before any sorting, so other notifications that Received does
    // not sort can still be found here.
    std::vector<std::string> bodies;

    std::string Uri(const std::string& name) const { return UriOfPath(dir.path() + "/" + name); }
    void Write(const std::string& name, const std::string& text) const {
        ASSERT_FALSE(dir.write(name, text).empty());
    }
    LanguageServer& server() { return *server_; }

    // Sends one message; the parsed answer to a request (null for none).
    rapidjson::Document Send(const std::string& body) {
        // Handle gets a copy, so the caller's body stays as it was.
        std::string copy = body;
        // Clearing first keeps the answer to an earlier request from being returned for a message
        // that gets none.
        answer_.SetNull();
        server_->Handle(copy);
        rapidjson::Document d;
        // A deep copy, so the caller's document stays valid when the next Send clears answer_.
        d.CopyFrom(answer_, d.GetAllocator());
        return d;
    }
    // The method is pasted between quotes without escaping, so it must hold no quote or backslash;
    // params is JSON text. Ids count up from 1.
    rapidjson::Document Request(const std::string& method, const std::string& params) {
        return Send(R"({"jsonrpc":"2.0","id":)" + std::to_string(++id_) + R"(,"method":")" +
                    method + R"(","params":)" + params + "}");
    }
    void Notify(const std::string& method, const std::string& params) {
        Send(R"({"jsonrpc":"2.0","method":")" + method + R"(","params":)" + params + "}");
    }
    void Initialize(const std::string& options = "{}", const std::string& capabilities = "{}") {
        const rapidjson::Document d = Request(
            "initialize", R"({"rootUri":)" + Quote(UriOfPath(dir.path())) + R"(,"capabilities":)" +
                              capabilities + R"(,"initializationOptions":)" + options + "}");
        // On failure this leaves Initialize before the initialized notification is sent, but the
        // calling test runs on.
        ASSERT_TRUE(d.IsObject() && d.HasMember("result"));
        Notify("initialized", "{}");
    }
    void Open(const std::string& name, const std::string& text) { OpenUri(Uri(name), text); }
    // Takes a whole URI, so a test can also open a document that is not in its folder.
    void OpenUri(const std::string& uri, const std::string& text) {
        Notify("textDocument/didOpen", R"({"textDocument":{"uri":)" + Quote(uri) +
                                           R"(,"languageId":"cblscript","version":1,"text":)" +
                                           Quote(text) + "}}");
    }
    void Close(const std::string& name) {
        Notify("textDocument/didClose", R"({"textDocument":{"uri":)" + Quote(Uri(name)) + "}}");
    }
    // A didChange of `name` with contentChanges as given (JSON).
    void Change(const std::string& name, const std::string& changes) {
        // The version is 2 for each change, one above the 1 that OpenUri sends.
        Notify("textDocument/didChange", R"({"textDocument":{"uri":)" + Quote(Uri(name)) +
                                             R"(,"version":2},"contentChanges":)" + changes + "}");
    }
    rapidjson::Document At(const std::string& method, const std::string& name, unsigned line,
                           unsigned character) {
        return Request(method, R"({"textDocument":{"uri":)" + Quote(Uri(name)) +
                                   R"(},"position":)" + Pos(line, character) + "}");
    }
    // The diagnostics last published for `name`, as (message, severity, line).
    struct Shown {
        std::string message;
        int severity;
        unsigned line;
        bool operator==(const Shown&) const = default;
    };
    // An empty result means either that nothing was published for the file or that its last list
    // was empty; Publications tells the two apart.
    std::vector<Shown> Diagnostics(const std::string& name) const {
        const auto it = published_.find(Uri(name));
        std::vector<Shown> out;
        if (it == published_.end()) return out;
        rapidjson::Document d;
        d.Parse(it->second.c_str());
        for (const auto& v : d["diagnostics"].GetArray()) {
            out.push_back({v["message"].GetString(), v["severity"].GetInt(),
                           v["range"]["start"]["line"].GetUint()});
        }
        return out;
    }
    int Publications(const std::string& name) const {
        int n = 0;
        // Adds 1 for each equal URI, so repeated publications of one file are counted separately.
        for (const std::string& uri : published_order_) n += uri == Uri(name);
        return n;
    }
    std::vector<std::string> requests_sent;  // methods of the server's own requests

private:
    // The tests go from special to general. A body with both method and id is a request of the
    // server's, which is noted but not answered; one with an id and no method is an answer, be it
    // a result or an error.
    void Received(const std::string& body) {
        bodies.push_back(body);
        rapidjson::Document d;
        d.Parse(body.c_str());
        if (!d.IsObject()) return;
        if (d.HasMember("method") &&
            std::string(d["method"].GetString()) == "textDocument/publishDiagnostics") {
            const std::string uri = d["params"]["uri"].GetString();
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            d["params"].Accept(writer);
            // Only the last list per URI is kept, as text, since d is gone when this returns; the
            // order list keeps the repeats.
            published_[uri] = buffer.GetString();
            published_order_.push_back(uri);
        } else if (d.HasMember("method") && d.HasMember("id")) {
            requests_sent.push_back(d["method"].GetString());
        } else if (d.HasMember("id")) {
            answer_.CopyFrom(d, answer_.GetAllocator());
        }
    }

    std::unique_ptr<LanguageServer> server_;
    rapidjson::Document answer_;
    std::map<std::string, std::string> published_;
    std::vector<std::string> published_order_;
    int id_ = 0;
};

}  // namespace lsp_test
