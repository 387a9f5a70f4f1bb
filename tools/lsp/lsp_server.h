// lsp_server.h - the language server's message handling: JSON-RPC 2.0 over
// the Language Server Protocol 3.17, one message body at a time.
//
// Contract:
// - Handle() takes one message body (framing is the caller's) and sends every
//   answer and notification through the sink, each a whole JSON body.
// - It never throws and never stops on bad input: a body that is no JSON gets
//   -32700 (parse error), JSON that is no request -32600 (invalid request), an
//   unknown method -32601 (method not found), parameters of the wrong shape
//   -32602 (invalid params); a request before `initialize` -32002, after
//   `shutdown` -32600. Notifications get no answer: a bad one is told on
//   standard error.
// - After `exit`, Exited() is true and ExitCode() is 0 when `shutdown` came
//   first, 1 otherwise.
// - Diagnostics are published for every open document after open, change,
//   save, close and a change of settings; the changed document always gets
//   one, the others when theirs changed.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "tools/lsp/workspace.h"

class LspServer {
public:
    using Sink = std::function<void(const std::string& body)>;

    explicit LspServer(Sink sink);

    void Handle(const std::string& body);
    bool Exited() const { return exited_; }
    int ExitCode() const { return shutdown_ ? 0 : 1; }

    // For the benchmark and tests: the workspace as it stands.
    Workspace& workspace() { return ws_; }

private:
    void Publish(const std::string& always_uri);

    Sink sink_;
    Workspace ws_;
    std::string workspace_folder_;
    bool initialized_ = false;
    bool shutdown_ = false;
    bool exited_ = false;
    std::map<std::string, std::string> published_;  // uri -> last diagnostics body

    friend struct ServerAccess;
};

// The version --version prints.
extern const char kServerVersion[];
