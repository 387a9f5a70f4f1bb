// File URIs of the local host only, never a NUL; keys under the root.
#include "lsp/workspace/file_uri.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(FileUri, TakesOnlyLocalFilesWithoutNul) {
    struct Case {
        const char* uri;
        bool taken;
        const char* path;
    };
    // An empty host and localhost are both local, and the scheme may be in any case. `%20` becomes
    // a blank, but a `%` without two hex digits behind it stays as it is. A `%00` refuses the
    // whole URI.
    const std::vector<Case> cases = {
        {"file:///work/a%20b.ini", true, "/work/a b.ini"},
        {"file://localhost/work/a.ini", true, "/work/a.ini"},
        {"FILE:///work/a.ini", true, "/work/a.ini"},
        {"file://otherhost/etc/passwd", false, ""},
        {"file:///work/a.ini%00.txt", false, ""},
        {"untitled:Untitled-1", false, ""},
        {"file:///work/100%.ini", true, "/work/100%.ini"},
    };
    for (const Case& c : cases) {
        // A new string for each case, so the next check also shows that a refused URI leaves the
        // output empty.
        std::string path;
        EXPECT_EQ(PathOfUri(c.uri, &path), c.taken) << c.uri;
        EXPECT_EQ(path, c.path) << c.uri;
    }
    std::string path;
    // A bare `#` would start a fragment in a URI, so the round trip must bring the whole path
    // back.
    EXPECT_TRUE(PathOfUri(UriOfPath("/work/a b#c.ini"), &path));
    EXPECT_EQ(path, "/work/a b#c.ini");
}

TEST(FileUri, KeysAreRelativeInsideTheRootOnly) {
    EXPECT_EQ(KeyOfPath("/work/root/ui/./w.ini", "/work/root"), "ui/w.ini");
    // The `..` is resolved before the path is compared with the root, so this file counts as
    // outside and keeps its absolute path.
    EXPECT_EQ(KeyOfPath("/work/root/../other/x.ini", "/work/root"), "/work/other/x.ini");
    // The root must match whole folder names: `/work/rootless` only begins with the same letters.
    EXPECT_EQ(KeyOfPath("/work/rootless/x.ini", "/work/root"), "/work/rootless/x.ini");
    EXPECT_EQ(KeyOfPath("/work/root/x.ini", ""), "/work/root/x.ini");
    EXPECT_EQ(PathOfKey("ui/w.ini", "/work/root/"), "/work/root/ui/w.ini");
    std::string out;
    // A relative path cannot climb above its start.
    EXPECT_FALSE(NormalPath("../x", &out));
    // A backslash separates folders too: `a/b/../c` becomes `a/c`.
    EXPECT_TRUE(NormalPath("a\\b/../c", &out));
    EXPECT_EQ(out, "a/c");
}

}  // namespace
