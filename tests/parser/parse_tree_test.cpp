// Tests of keyword nodes and parameter values: construction, copy, deletion.
#include "cblparse/cblparse.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds keyword nodes and parameter values by hand, without a parser, and checks their defaults,
// text conversion, copying and deletion. Node makes a heap node that takes over the parameters it
// is given; tests link such nodes through next and child, copy the list with CopyKeywordList and
// delete its head, which frees siblings, children and values together. Parameters outside a node
// are different: deleting one leaves the rest of its chain alone, so those tests free each one
// themselves.
CBLPARSE_KEYWORD* Node(const char* name, CBLPARSE_PARAM* params = nullptr) {
    auto* k = new CBLPARSE_KEYWORD;
    // strncpy writes the terminator itself only for names shorter than kIdentifierSize - 1, as the
    // ones used here are.
    std::strncpy(k->name, name, kIdentifierSize - 1);
    k->params = params;
    return k;
}

TEST(ParseTree, DefaultsAndEmptyNode) {
    CBLPARSE_KEYWORD k;
    EXPECT_STREQ(k.name, "");
    EXPECT_EQ(k.params, nullptr);
    EXPECT_EQ(k.next, nullptr);
    EXPECT_EQ(k.child, nullptr);
    CBLPARSE_VEC4 v4;
    EXPECT_EQ(v4.type, VEC4);
    EXPECT_EQ(v4.x, 0.0f);
    EXPECT_EQ(v4.y, 0.0f);
    EXPECT_EQ(v4.z, 0.0f);
    // The fourth component starts at 1, unlike the other three.
    EXPECT_EQ(v4.w, 1.0f);
    CBLPARSE_STRING s;
    EXPECT_EQ(s.value, nullptr);
    EXPECT_EQ(s.wvalue, nullptr);
    CBLPARSE_INT i;
    EXPECT_EQ(i.value, 0);
    EXPECT_EQ(i.name, nullptr);
    EXPECT_EQ(i.member, 0);
}

TEST(ParseTree, StringTexts) {
    // An empty text still gets both its narrow and wide forms, each holding just a terminator,
    // whereas the null text below leaves both pointers null.
    CBLPARSE_STRING empty(nullptr, "");
    ASSERT_NE(empty.value, nullptr);
    ASSERT_NE(empty.wvalue, nullptr);
    EXPECT_STREQ(empty.value, "");
    EXPECT_EQ(empty.wvalue[0], 0);

    CBLPARSE_STRING none(nullptr, static_cast<const char*>(nullptr));
    EXPECT_EQ(none.value, nullptr);
    EXPECT_EQ(none.wvalue, nullptr);

    // The two bytes C3 A9 are one character in UTF-8 and become the single unit 0xE9. The literal
    // is split because an a directly after \xA9 would be read as another hex digit.
    CBLPARSE_STRING narrow("var",
                           "\xC3\xA9"
                           "a");
    EXPECT_STREQ(narrow.name, "var");
    EXPECT_EQ(narrow.wvalue[0], 0xE9);
    EXPECT_EQ(narrow.wvalue[1], u'a');
    EXPECT_EQ(narrow.wvalue[2], 0);

    const wchar16 wide[] = {0x263A, u'!', 0};
    // The conversion also runs the other way: the unit 0x263A becomes the three bytes E2 98 BA.
    CBLPARSE_STRING from_wide(wide);
    EXPECT_STREQ(from_wide.value, "\xE2\x98\xBA!");
    EXPECT_EQ(from_wide.name, nullptr);
    const wchar16 nothing[] = {0};
    CBLPARSE_STRING from_empty_wide(nothing);
    ASSERT_NE(from_empty_wide.value, nullptr);
    EXPECT_STREQ(from_empty_wide.value, "");
}

TEST(ParseTree, ParameterCopyDropsMemberAndCopiesChain) {
    CBLPARSE_FLOAT f("pos", 'x', 2.5f);
    CBLPARSE_PARAM* copy = f.CopyWithChain();
    auto* fc = dynamic_cast<CBLPARSE_FLOAT*>(copy);
    ASSERT_NE(fc, nullptr);
    EXPECT_EQ(fc->member, 0);
    EXPECT_STREQ(fc->name, "pos");
    // Compares the pointers, not the text: the copy must own its name, or deleting both would free
    // it twice.
    EXPECT_NE(fc->name, f.name);
    EXPECT_EQ(fc->value, 2.5f);
    delete copy;

    auto* head = new CBLPARSE_INT(nullptr, 7);
    head->next = new CBLPARSE_STRING("s", "text");
    head->next->next = new CBLPARSE_VEC4(nullptr, 1, 2, 3, 4);
    CBLPARSE_PARAM* chain = head->CopyWithChain();
    ASSERT_NE(chain, nullptr);
    auto* i = dynamic_cast<CBLPARSE_INT*>(chain);
    auto* s = dynamic_cast<CBLPARSE_STRING*>(chain->next);
    auto* v = dynamic_cast<CBLPARSE_VEC4*>(chain->next->next);
    ASSERT_TRUE(i && s && v);
    EXPECT_EQ(i->value, 7);
    EXPECT_STREQ(s->value, "text");
    EXPECT_NE(s->value, static_cast<CBLPARSE_STRING*>(head->next)->value);
    EXPECT_NE(s->wvalue, static_cast<CBLPARSE_STRING*>(head->next)->wvalue);
    EXPECT_EQ(v->w, 4.0f);
    EXPECT_EQ(v->next, nullptr);
    // Deletes the source and the copy one parameter at a time, reading next before each delete
    // because the node is gone afterwards.
    for (CBLPARSE_PARAM* chains[] = {head, chain}; CBLPARSE_PARAM * p : chains) {
        while (p) {
            CBLPARSE_PARAM* rest = p->next;
            delete p;
            p = rest;
        }
    }
}

TEST(ParseTree, CopyChainIsDeepAndIndependent) {
    // a, b { c { d } e }, f
    CBLPARSE_KEYWORD* a = Node("a", new CBLPARSE_INT(nullptr, 1));
    a->next = Node("b", new CBLPARSE_STRING(nullptr, "x"));
    a->next->child = Node("c");
    a->next->child->child = Node("d", new CBLPARSE_VEC3(nullptr, 1, 2, 3));
    a->next->child->next = Node("e");
    a->next->next = Node("f");

    CBLPARSE_KEYWORD* copy = CopyKeywordList(a);
    // Deleting the source before the checks means any storage still shared would be read after it
    // was freed.
    delete a;  // the copy must not share anything with the source

    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->name, "a");
    EXPECT_EQ(static_cast<CBLPARSE_INT*>(copy->params)->value, 1);
    CBLPARSE_KEYWORD* b = copy->next;
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(static_cast<CBLPARSE_STRING*>(b->params)->value, "x");
    ASSERT_NE(b->child, nullptr);
    EXPECT_STREQ(b->child->name, "c");
    ASSERT_NE(b->child->child, nullptr);
    EXPECT_EQ(static_cast<CBLPARSE_VEC3*>(b->child->child->params)->z, 3.0f);
    EXPECT_STREQ(b->child->next->name, "e");
    EXPECT_STREQ(b->next->name, "f");
    EXPECT_EQ(b->next->next, nullptr);
    delete copy;
}

TEST(ParseTree, LongSiblingListsDoNotRecurse) {
    // Copying or deleting with one nested call per sibling would need 100000 stack frames at this
    // length, enough to risk running out of stack.
    constexpr int kCount = 100000;
    CBLPARSE_KEYWORD* head = Node("n0", new CBLPARSE_INT(nullptr, 0));
    CBLPARSE_KEYWORD* tail = head;
    for (int i = 1; i < kCount; ++i) {
        tail->next = Node("n", new CBLPARSE_FLOAT(nullptr, 0, float(i)));
        tail = tail->next;
        // Gives 99 of the nodes a child, at 1000, 2000 and so on up to 99000, so that copy and
        // deletion also meet children along the way.
        if (i % 1000 == 0) tail->child = Node("c");
    }
    CBLPARSE_KEYWORD* copy = CopyKeywordList(head);
    int n = 0;
    // Follows next only, so the children are not counted and the result must equal kCount.
    for (CBLPARSE_KEYWORD* k = copy; k; k = k->next) ++n;
    EXPECT_EQ(n, kCount);
    delete head;
    delete copy;  // ASan/LSan checks that every node and value is freed
}

TEST(ParseTree, AppendParam) {
    auto* a = new CBLPARSE_PARAM(INT, nullptr, 0);
    auto* b = new CBLPARSE_PARAM(VEC3, nullptr, 0);
    // With no list yet, the appended parameter becomes the head; otherwise the old head is
    // returned and the new one is linked at the end.
    EXPECT_EQ(AppendParam(nullptr, a), a);
    EXPECT_EQ(AppendParam(a, b), a);
    EXPECT_EQ(a->next, b);
    // Both need their own delete, although b is linked behind a.
    delete a;
    delete b;
}

}  // namespace
