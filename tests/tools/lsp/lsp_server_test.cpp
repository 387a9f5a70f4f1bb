// The server object in-process: several servers one after another in one
// process (as the fuzz target runs them) each see their own documents.
#include "tools/lsp/lsp_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/standins/filesystem/memory_source.h"

namespace {

TEST(LspServer, EachServerChecksItsOwnDocumentsAfterAnother) {
    const std::string open =
        R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":)"
        R"({"uri":"file:///nowhere/a.ini","version":1,"text":"!a(i)\nb(1)\n"}}})";
    for (int run = 0; run < 2; ++run) {
        std::vector<std::string> sent;
        LspServer server([&](const std::string& body) { sent.push_back(body); });
        server.Handle(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})");
        server.Handle(open);
        ASSERT_EQ(sent.size(), 2u) << "run " << run;
        EXPECT_NE(sent[1].find("\"message\":\"unknown keyword b\""), std::string::npos)
            << "run " << run << ": " << sent[1];
        fs_mem::clear();  // what the fuzz target does between inputs
    }
}

}  // namespace
