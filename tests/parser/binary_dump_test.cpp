// Tests of the binary form: exact bytes, the reader, and the round trip.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cblparse/cblparse.h"
#include "tests/common/binary_form.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Checks the binary form of keyword trees against bytes written out by hand. Hex turns the
// readable table text into bytes, TreeBytes writes a tree, and ReadBinary builds a tree from bytes
// or reports an error and an offset. The form is a run of little-endian four-byte words with names
// and texts between them: a node tag, the name, the parameters, a child list if there is one, and
// an end tag for each list. The reader's tests then feed it empty, damaged and very deep input.
Bytes Hex(const char* text) {
    Bytes out;
    unsigned v;
    // sscanf reads at most two digits and fails at the end of the text, which ends the loop. Each
    // byte must have both digits, since p moves on by two.
    for (const char* p = text; std::sscanf(p, "%2x", &v) == 1;) {
        out.push_back(static_cast<unsigned char>(v));
        p += 2;
        while (*p == ' ') ++p;
    }
    return out;
}

// Gives a new node that the caller must delete. The name is copied up to kIdentifierSize - 1
// characters, and params becomes the node's own list.
CBLPARSE_KEYWORD* Node(const char* name, CBLPARSE_PARAM* params = nullptr) {
    auto* k = new CBLPARSE_KEYWORD;
    std::strncpy(k->name, name, kIdentifierSize - 1);
    k->params = params;
    return k;
}

// Links the parameters in the order given and returns the first. The loop stops one short of the
// end, so the last one's next is left as it was; with a single argument nothing is linked.
template <typename... P>
CBLPARSE_PARAM* Chain(CBLPARSE_PARAM* first, P*... rest) {
    CBLPARSE_PARAM* items[] = {first, rest...};
    for (std::size_t i = 0; i + 1 < sizeof...(P) + 1; ++i) items[i]->next = items[i + 1];
    return first;
}

struct Case {
    const char* what;
    // A plain function pointer, which a lambda without captures converts to. The tree is built
    // when the case runs, so the table itself holds no nodes.
    CBLPARSE_KEYWORD* (*build)();
    const char* hex;
};

// Reading "int": 10000000 opens a node, 01000000 is the name's length, 6B is "k", 00000000 is the
// type int, 05000000 the value, the next 00000000 the length of the parameter's name, and FFFFFFFF
// ends the list. -2 is stored in two's complement as FEFFFFFF, and 1.0f, which is 3F800000, as
// 0000803F.
const Case kCases[] = {
    {"bare node", [] { return Node("a"); }, "10000000 01000000 61 FFFFFFFF"},
    {"int", [] { return Node("k", new CBLPARSE_INT(nullptr, 5)); },
     "10000000 01000000 6B 00000000 05000000 00000000 FFFFFFFF"},
    {"negative int", [] { return Node("k", new CBLPARSE_INT(nullptr, -2)); },
     "10000000 01000000 6B 00000000 FEFFFFFF 00000000 FFFFFFFF"},
    {"float", [] { return Node("f", new CBLPARSE_FLOAT(nullptr, 0, 1.0f)); },
     "10000000 01000000 66 01000000 0000803F 00000000 FFFFFFFF"},
    {"vec4 default", [] { return Node("v", new CBLPARSE_VEC4()); },
     "10000000 01000000 76 04000000 00000000 00000000 00000000 0000803F 00000000 FFFFFFFF"},
    {"vec3", [] { return Node("v", new CBLPARSE_VEC3(nullptr, 1, 2, -1)); },
     "10000000 01000000 76 03000000 0000803F 00000040 000080BF 00000000 FFFFFFFF"},
    {"string", [] { return Node("s", new CBLPARSE_STRING(nullptr, "ab")); },
     "10000000 01000000 73 02000000 02000000 6162 00000000 FFFFFFFF"},
    {"string without text",
     [] { return Node("s", new CBLPARSE_STRING(nullptr, static_cast<const char*>(nullptr))); },
     "10000000 01000000 73 02000000 00000000 00000000 FFFFFFFF"},
    {"named parameter", [] { return Node("n", new CBLPARSE_INT("lod", 1)); },
     "10000000 01000000 6E 00000000 01000000 03000000 6C6F64 FFFFFFFF"},
    {"empty name", [] { return Node(""); }, "10000000 00000000 FFFFFFFF"},
    {"siblings",
     [] {
         auto* a = Node("a");
         // Siblings follow each other directly and share one end tag.
         a->next = Node("b");
         return a;
     },
     "10000000 01000000 61 10000000 01000000 62 FFFFFFFF"},
    {"child then sibling",
     [] {
         auto* a = Node("a", new CBLPARSE_INT(nullptr, 1));
         // The child list is written before the next sibling, although next is a field beside it:
         // c and its end tag come first, then b.
         a->child = Node("c");
         a->next = Node("b");
         return a;
     },
     "10000000 01000000 61 00000000 01000000 00000000 20000000 10000000 01000000 63 FFFFFFFF "
     "10000000 01000000 62 FFFFFFFF"},
    {"child last",
     [] {
         auto* a = Node("a");
         // Two end tags close this one, the first for the child list and the second for the top
         // list.
         a->child = Node("c");
         return a;
     },
     "10000000 01000000 61 20000000 10000000 01000000 63 FFFFFFFF FFFFFFFF"},
    {"three parameters",
     [] {
         return Node("p", Chain(new CBLPARSE_INT(nullptr, 3), new CBLPARSE_FLOAT("x", 'x', 0.5f),
                                new CBLPARSE_STRING(nullptr, "")));
     },
     "10000000 01000000 70 00000000 03000000 00000000 01000000 0000003F 01000000 78 "
     "02000000 00000000 00000000 FFFFFFFF"},
};

TEST(BinaryDump, WritesExactBytesAndReadsThemBack) {
    for (const Case& c : kCases) {
        CBLPARSE_KEYWORD* tree = c.build();
        const Bytes bytes = TreeBytes(tree);
        EXPECT_EQ(bytes, Hex(c.hex)) << c.what;
        BinaryReadResult back = ReadBinary(bytes.data(), bytes.size());
        ASSERT_TRUE(back.ok) << c.what << ": " << back.error;
        ASSERT_NE(back.list, nullptr) << c.what;
        // The comparison is on bytes, not on trees, because a string without text comes back as an
        // empty one, and both are written with length 0.
        EXPECT_EQ(TreeBytes(back.list), bytes) << c.what;
        delete back.list;
        delete tree;
    }
}

TEST(BinaryDump, LongListsAreWrittenAndReadWithoutDeepRecursion) {
    constexpr int kCount = 100000;
    CBLPARSE_KEYWORD* head = Node("n", new CBLPARSE_INT(nullptr, 0));
    CBLPARSE_KEYWORD* tail = head;
    // The new node is hung on the old tail first, and then becomes the tail itself.
    for (int i = 1; i < kCount; ++i) tail = tail->next = Node("n", new CBLPARSE_INT(nullptr, i));
    const Bytes bytes = TreeBytes(head);
    // One node alone takes 25 bytes: tag 4, name length 4, name 1, type 4, value 4, parameter name
    // length 4, end tag 4. All but one do without the end tag, so the total is 2500000 - 399996 =
    // 2100004.
    EXPECT_EQ(bytes.size(), std::size_t(kCount) * 25 - std::size_t(kCount - 1) * 4);
    BinaryReadResult back = ReadBinary(bytes.data(), bytes.size());
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(TreeBytes(back.list), bytes);
    delete back.list;
    delete head;
}

TEST(BinaryReader, EmptyInputsReadAsTheEmptyList) {
    // No bytes at all and a lone end tag both succeed with a null list, so a caller must look at
    // ok and not at list. For the empty vector data() may be null.
    for (const Bytes& in : {Bytes{}, Hex("FFFFFFFF")}) {
        BinaryReadResult r = ReadBinary(in.data(), in.size());
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.list, nullptr);
    }
}

// A zero-length string reads as the empty text, in both forms: scripts write
// "" far more often than a tree holds a string without text.
TEST(BinaryReader, ZeroLengthStringReadsAsTheEmptyText) {
    const Bytes in = Hex("10000000 01000000 73 02000000 00000000 00000000 FFFFFFFF");
    BinaryReadResult r = ReadBinary(in.data(), in.size());
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_NE(r.list, nullptr);
    ASSERT_NE(r.list->params, nullptr);
    const auto* s = static_cast<const CBLPARSE_STRING*>(r.list->params);
    ASSERT_NE(s->value, nullptr);
    // Both the narrow and the wide text must be there, so that users of either can read it without
    // a null check.
    ASSERT_NE(s->wvalue, nullptr);
    EXPECT_STREQ(s->value, "");
    EXPECT_EQ(s->wvalue[0], 0);
    delete r.list;
}

TEST(BinaryReader, RejectsMalformedStreams) {
    // Lengths are little-endian too: 28000000 is 40, one over the longest name, and 10000000 as a
    // string length is 16, where only 5 bytes are left.
    struct Bad {
        const char* what;
        const char* hex;
    } cases[] = {
        {"cut inside a word", "100000"},
        {"missing end tag", "10000000 01000000 61"},
        {"name length past the end", "10000000 05000000 61 FFFFFFFF"},
        {"name longer than 39", "10000000 28000000"},
        {"negative name length", "10000000 FFFFFFFF"},
        {"NUL inside a name", "10000000 01000000 00 FFFFFFFF"},
        {"unknown type code", "10000000 01000000 61 05000000 00000000 00000000 FFFFFFFF"},
        {"unknown first tag", "20000000"},
        {"child list without a node", "10000000 01000000 61 20000000 FFFFFFFF FFFFFFFF"},
        {"string length past the end", "10000000 01000000 61 02000000 10000000 61 FFFFFFFF"},
        {"parameter name cut", "10000000 01000000 61 00000000 01000000 05000000 6162"},
        {"trailing bytes", "10000000 01000000 61 FFFFFFFF 00"},
        {"vec4 cut", "10000000 01000000 61 04000000 00000000 00000000"},
    };
    for (const Bad& c : cases) {
        const Bytes in = Hex(c.hex);
        BinaryReadResult r = ReadBinary(in.data(), in.size());
        EXPECT_FALSE(r.ok) << c.what;
        // A tree begun before the fault was met must not be handed out, so a caller has nothing to
        // free after a failure.
        EXPECT_EQ(r.list, nullptr) << c.what;
        EXPECT_NE(r.error, nullptr) << c.what;
        // The offset may equal the size, since a cut stream can fail right at its end.
        EXPECT_LE(r.offset, in.size()) << c.what;
    }
}

TEST(BinaryReader, BoundsNesting) {
    // 2000 levels of "node a, children" then the closing end tags.
    Bytes deep;
    const Bytes open = Hex("10000000 01000000 61 20000000");
    for (int i = 0; i < 2000; ++i) deep.insert(deep.end(), open.begin(), open.end());
    // The leaf's end tag closes the innermost child list, and the 2000 after it close the other
    // 1999 and the top list. The stream is thus well formed, and depth is the one reason to refuse
    // it.
    const Bytes leaf = Hex("10000000 01000000 62 FFFFFFFF");
    deep.insert(deep.end(), leaf.begin(), leaf.end());
    for (int i = 0; i < 2000; ++i) deep.insert(deep.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    BinaryReadResult r = ReadBinary(deep.data(), deep.size());
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.error, "children nested too deeply");
}

}  // namespace
