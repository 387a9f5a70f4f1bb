// language_server.h - cblparse-lsp: the protocol's handlers over the
// workspace and the features, and the loop that serves a byte stream.
//
// Contract:
// - Serve() reads framed messages from `in` until `exit` or the end of the
//   input, writes every answer and notification to `out` framed, and tells
//   framing problems and bad notifications on `log`. It returns the exit
//   status: 0 after `shutdown` then `exit`; 1 for `exit` without `shutdown`
//   or when the input ends first.
// - Diagnostics are published for the open documents whose analysis was
//   redone after an open, change, save or close, a change of settings and a
//   change of a watched file: the document the notification names always
//   gets them, the others when theirs changed.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "lsp/features/script_model.h"
#include "lsp/protocol/framing.h"
#include "lsp/protocol/rpc_dispatch.h"
#include "lsp/workspace/script_workspace.h"

// The version --version prints.
extern const char kServerVersion[];

class LanguageServer {
public:
    LanguageServer(Dispatcher::Output output, Dispatcher::Log log);

    void Handle(std::string& body) { rpc_.Handle(body); }
    bool Exited() const { return rpc_.Exited(); }
    int ExitCode() const { return rpc_.ExitCode(); }
    Workspace& workspace() { return ws_; }

private:
    void Register();
    void Publish(const std::vector<std::string>& uris, const std::string& always);
    void Refresh(const std::vector<std::string>& changed, const std::string& always,
                 bool all = false);
    const ScriptModel* ModelOf(const std::string& uri, uint32_t* file);
    const ScriptModel* ModelFor(const ScriptAnalysis& analysis);
    // A model of every analysis the workspace keeps.
    std::vector<const ScriptModel*> AllModels();
    void RegisterEditing();
    // The answer of a request on a whole document, kept until the next
    // Refresh: `make` builds it the first time (it is kept only when `make`
    // sets `keep`).
    Outcome Kept(std::string_view method, const std::string& uri,
                 const std::function<Outcome(bool* keep)>& make);

    Dispatcher rpc_;
    Workspace ws_;
    std::string folder_;
    bool watch_files_ = false;
    std::map<std::string, std::string> published_;  // URI -> last diagnostics body
    std::map<const ScriptAnalysis*, std::unique_ptr<ScriptModel>> models_;
    // Method and URI -> the serialized result (see Kept).
    std::map<std::string, std::shared_ptr<const std::string>, std::less<>> answers_;
};

// `max_content_length` is the framing's bound (a test gives a small one).
int Serve(FrameReader::Source in, const std::function<void(const std::string&)>& out,
          const Dispatcher::Log& log,
          std::size_t max_content_length = protocol_limits::kMaxContentLength);
