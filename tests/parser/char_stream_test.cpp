// Parser object and character stream: construction from a mounted file, the
// reading operations with their line counting, and the two small helpers.
#include <gtest/gtest.h>

#include "tests/parser/script_fixture.h"
#include "support/heap.h"

namespace script_test {
namespace {

using CharStream = ScriptTest;

// Exercises the parser's character level: what the constructor loads, how reading moves pos and
// line, and how limits are reported. Tests write a file into the fixture's folder, open a parser
// on it, call one operation and compare its result, the text left over and the log. The text is
// held in 16-bit units with CR LF added at its end, so even an empty file has a line to read, and
// expected leftovers carry that ending. Where the log matters, the capture starts before the
// parser is opened, as construction can report too.
TEST_F(CharStream, EmptyFileHoldsLineEndOnly) {
    Write("empty.ini", "");
    ParserPtr p = Open("empty.ini");
    ASSERT_EQ(p->size, 2u);
    EXPECT_EQ(p->text[0], u'\r');
    EXPECT_EQ(p->text[1], u'\n');
    EXPECT_EQ(p->text[2], 0);
    EXPECT_NE(p->scratch, nullptr);
    EXPECT_EQ(p->pos, 0u);
    EXPECT_EQ(p->line, 1);
    EXPECT_STREQ(p->file_name, "empty.ini");

    const Parsed r = Parse("empty.ini");
    EXPECT_EQ(r.tree, "");
    EXPECT_EQ(r.log, "");
    EXPECT_EQ(r.error, 0);
}

TEST_F(CharStream, ConstructorKeepsArgumentsAndTextAsLoaded) {
    Write("a.ini", "x\ty\r\n\xC3\xA9");
    // Any address will do here, as the test only checks that the same pointer is kept.
    int marker = 0;
    ParserPtr p(new CBLParse("a.ini", true, &marker));
    EXPECT_TRUE(p->debug);
    EXPECT_EQ(p->varlist, &marker);
    EXPECT_EQ(p->parent, nullptr);
    EXPECT_EQ(p->constants, nullptr);
    EXPECT_EQ(p->callbacks.int_callback, nullptr);
    EXPECT_EQ(p->callbacks.string_callback, nullptr);
    // The two bytes C3 A9 become one unit, so x, tab, y, CR, LF and the accented letter make 6,
    // and the added CR LF makes 8.
    ASSERT_EQ(p->size, 8u);
    // One unit more than size is compared, to take in the closing zero. The literal needs its
    // length of 9 for the same reason, since a zero would end it.
    EXPECT_EQ(std::u16string(p->text, p->size + 1), std::u16string(u"x\ty\r\n\u00e9\r\n\0", 9));
}

TEST_F(CharStream, MissingFileLeavesParserEmptyAndSilent) {
    fs_log::Capture capture;
    ParserPtr p = Open("no_such_file.ini");
    EXPECT_EQ(p->size, 0u);
    EXPECT_EQ(p->text, nullptr);
    EXPECT_EQ(p->scratch, nullptr);
    EXPECT_STREQ(p->file_name, "");
    // Without text each operation must still be callable: reads give their end values and nothing
    // looks at the null text.
    EXPECT_EQ(p->GetChar(), kEndOfText);
    EXPECT_EQ(p->UngetChar(), -1);
    EXPECT_EQ(p->SkipBlanks(), -1);
    EXPECT_EQ(p->FindLineEnd(), 0u);
    char word[kIdentifierSize];
    EXPECT_EQ(p->ReadWord(word), -1);
    // The word is emptied even though the read failed, so a caller finds a proper string in it.
    EXPECT_STREQ(word, "");
    int error = 0;
    KeywordPtr tree(p->ParseTopLevel(&error));
    EXPECT_EQ(tree, nullptr);
    // An empty parser gives no tree but no error either, so a missing file has to be told by size.
    EXPECT_EQ(error, 0);
    EXPECT_EQ(capture.text(), "");
}

TEST_F(CharStream, GetAndUngetCountLines) {
    Write("a.ini", "a\r\nb");
    ParserPtr p = Open("a.ini");
    EXPECT_EQ(p->GetChar(), 'a');
    EXPECT_EQ(p->GetChar(), '\r');
    EXPECT_EQ(p->line, 1);
    EXPECT_EQ(p->GetChar(), '\n');
    // The line goes up when the LF is read, not at the CR before it, and UngetChar takes it back
    // when it steps over that LF.
    EXPECT_EQ(p->line, 2);
    EXPECT_EQ(p->UngetChar(), 0);
    EXPECT_EQ(p->line, 1);
    EXPECT_EQ(p->pos, 2u);
    while (p->pos < p->size) p->GetChar();
    EXPECT_EQ(p->line, 3);
    EXPECT_EQ(p->GetChar(), kEndOfText);
    EXPECT_EQ(p->pos, p->size);
    EXPECT_EQ(p->line, 3);
    // The line is a count kept beside pos, so setting pos by hand means setting the line too.
    p->pos = 0;
    p->line = 1;
    EXPECT_EQ(p->UngetChar(), -1);
    EXPECT_EQ(p->pos, 0u);
}

// U+FFFF inside the text reads as the end value but is consumed.
TEST_F(CharStream, NonCharacterReadsAsEndValue) {
    Write("a.ini",
          "a\xEF\xBF\xBF"
          "b");
    ParserPtr p = Open("a.ini");
    char word[kIdentifierSize];
    // ReadWord takes the character for the end of the text and returns -1, but the word read so
    // far is kept.
    EXPECT_EQ(p->ReadWord(word), -1);
    EXPECT_STREQ(word, "a");
    EXPECT_EQ(p->GetChar(), 'b');
}

// A result of 0 means that a token follows and -1 that the text ran out. rest is what remains
// unread, and line is the number after skipping.
struct SkipCase {
    std::string text;
    int result;
    std::string rest;
    int line;
};

// Lets a failing case be shown by its text, and not as the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const SkipCase& c) {
    return os << "<" << c.text << ">";
}

class SkipBlanksTest : public ScriptTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(SkipBlanksTest, StopsInFrontOfTheNextToken) {
    const SkipCase& c = GetParam();
    Write("a.ini", c.text);
    fs_log::Capture capture;
    ParserPtr p = Open("a.ini");
    EXPECT_EQ(p->SkipBlanks(), c.result);
    EXPECT_EQ(Rest(*p), c.rest);
    EXPECT_EQ(p->line, c.line);
    EXPECT_EQ(capture.text(), "");  // skipping never reports
}

INSTANTIATE_TEST_SUITE_P(
    All, SkipBlanksTest,
    ::testing::Values(SkipCase{"  // note\r\n /* x\r\n y */ z", 0, "z\r\n", 3},
                      SkipCase{"/x", 0, "/x\r\n", 1}, SkipCase{"/", 0, "/\r\n", 1},
                      SkipCase{" \t\r\n\r\n", -1, "", 4}, SkipCase{"/* never closed", -1, "", 2},
                      SkipCase{"/* a **/b", 0, "b\r\n", 1},
                      SkipCase{"/* a /* b */ c", 0, "c\r\n", 1},
                      SkipCase{"/* * / */x", 0, "x\r\n", 1}, SkipCase{"/**/x", 0, "x\r\n", 1},
                      SkipCase{"// only a comment", -1, "", 2},
                      SkipCase{"//a\n//b\r\nq", 0, "q\r\n", 3}, SkipCase{"x", 0, "x\r\n", 1},
                      SkipCase{" ; ", 0, "; \r\n", 1}));

TEST_F(CharStream, SkipLineAndBlockCommentResults) {
    Write("a.ini", "abc\r\nd*/e");
    ParserPtr p = Open("a.ini");
    EXPECT_EQ(p->SkipLine(), 0);
    EXPECT_EQ(Rest(*p), "d*/e\r\n");
    EXPECT_EQ(p->SkipBlockComment(), 0);
    EXPECT_EQ(Rest(*p), "e\r\n");
    EXPECT_EQ(p->SkipLine(), 0);  // the appended LF ends the last line
    // No line feed is left to find, which is what -1 says.
    EXPECT_EQ(p->SkipLine(), -1);
    p->pos = 9;  // at 'e': no "*/" after it
    EXPECT_EQ(p->SkipBlockComment(), -1);
    EXPECT_EQ(p->pos, p->size);
}

// Here 0 means that the word was read, even if it is empty, and 1 that it went over the limit.
struct WordCase {
    std::string text;
    int result;
    std::string word;
    std::string rest;
    std::string log;
};

std::ostream& operator<<(std::ostream& os, const WordCase& c) {
    return os << "<" << c.text << ">";
}

class ReadWordTest : public ScriptTest, public ::testing::WithParamInterface<WordCase> {};

TEST_P(ReadWordTest, ReadsAnIdentifier) {
    const WordCase& c = GetParam();
    Write("w.ini", c.text);
    fs_log::Capture capture;
    ParserPtr p = Open("w.ini");
    char word[kIdentifierSize];
    // Filling the buffer first shows that ReadWord itself ends the word with a zero, also when it
    // is empty.
    std::memset(word, 'Z', sizeof word);
    EXPECT_EQ(p->ReadWord(word), c.result);
    EXPECT_EQ(std::string(word), c.word);
    EXPECT_EQ(Rest(*p), c.rest);
    EXPECT_EQ(capture.text(), c.log);
}

// 39 letters and the closing zero make 40, the limit named in the message, so this is the longest
// word that fits.
const std::string k39(39, 'a');

// Leading blanks are not skipped, so " x" gives an empty word with 0 and stays unread. A letter
// outside ASCII ends the word. With 41 letters the first 39 are kept, "bc" is left in the stream
// and the excess is reported.
INSTANTIATE_TEST_SUITE_P(
    All, ReadWordTest,
    ::testing::Values(WordCase{"Ab_9-", 0, "Ab_9", "-\r\n", ""},
                      WordCase{"(x", 0, "", "(x\r\n", ""}, WordCase{" x", 0, "", " x\r\n", ""},
                      WordCase{"ab\xC3\xA9", 0, "ab", "\xC3\xA9\r\n", ""},
                      WordCase{k39 + ")", 0, k39, ")\r\n", ""},
                      WordCase{k39 + "bc", 1, k39, "bc\r\n",
                               Report("word limit (40) exceeded", "w.ini", 1, k39 + "bc")},
                      WordCase{"", 0, "", "\r\n", ""}));

struct MemberCase {
    std::string text;
    int result;
    char member;
    std::string rest;
    std::string log;
};

std::ostream& operator<<(std::ostream& os, const MemberCase& c) {
    return os << "<" << c.text << ">";
}

class ReadMemberTest : public ScriptTest, public ::testing::WithParamInterface<MemberCase> {};

TEST_P(ReadMemberTest, KeepsTheLastCharacterOfTheMemberWord) {
    const MemberCase& c = GetParam();
    Write("m.ini", c.text);
    fs_log::Capture capture;
    ParserPtr p = Open("m.ini");
    const std::u16string before = HeldFrom(*p, 0);
    // A value that no case expects, so a member left unset would show up in the comparison.
    char member = 'Q';
    EXPECT_EQ(p->ReadMember(&member), c.result);
    EXPECT_EQ(member, c.member);
    EXPECT_EQ(Rest(*p), c.rest);
    EXPECT_EQ(capture.text(), c.log);
    // The text is never modified (what is still held of it).
    EXPECT_EQ(HeldFrom(*p, p->ReadBehindFrom()), before.substr(p->ReadBehindFrom()));
}

// Without a dot nothing is consumed and the member is 0; in ".(" the dot is consumed, though no
// word follows it. Of ".xyz" only the z counts. A word over the limit gives 1 and a member of 0,
// even though 39 characters had been read.
INSTANTIATE_TEST_SUITE_P(
    All, ReadMemberTest,
    ::testing::Values(MemberCase{".x)", 0, 'x', ")\r\n", ""},
                      MemberCase{".xyz,", 0, 'z', ",\r\n", ""}, MemberCase{",", 0, 0, ",\r\n", ""},
                      MemberCase{".(", 0, 0, "(\r\n", ""},
                      MemberCase{"." + k39 + "b", 1, 0, "b\r\n",
                                 Report("word limit (40) exceeded", "m.ini", 1, "." + k39 + "b")},
                      MemberCase{"." + k39 + ")", 0, 'a', ")\r\n", ""}));

TEST_F(CharStream, ReadMemberAndReadWordAtTheEnd) {
    Write("m.ini", "");
    ParserPtr p = Open("m.ini");
    p->pos = p->size;
    char member = 'Q';
    // At the end the two differ: a missing member is a normal outcome and gives 0, while a missing
    // word gives -1.
    EXPECT_EQ(p->ReadMember(&member), 0);
    EXPECT_EQ(member, 0);
    EXPECT_EQ(p->pos, p->size);
    char word[kIdentifierSize];
    EXPECT_EQ(p->ReadWord(word), -1);
    EXPECT_EQ(p->pos, p->size);
}

TEST_F(CharStream, FindLineEndDoesNotMove) {
    Write("f.ini", "ab\rcd\nef");
    ParserPtr p = Open("f.ini");
    // With the added ending the text has 10 units. A CR or an LF ends a line, each on its own:
    // from 0 to 2 the answer is the CR at 2, from 3 to 5 the LF at 5. On an end character the
    // answer is its own index, and pos 10, behind the text, gives 10.
    const uint32_t expected[] = {2, 2, 2, 5, 5, 5, 8, 8, 8, 9, 10};  // index pos -> line end
    for (uint32_t pos = 0; pos <= p->size; ++pos) {
        p->pos = pos;
        EXPECT_EQ(p->FindLineEnd(), expected[pos]) << "pos " << pos;
        EXPECT_EQ(p->pos, pos);
    }
}

// Directory: the rooted path cut after its last separator, '/' or '\'.
struct DirectoryCase {
    std::string written;    // file written on disk, '/' separated
    std::string opened;     // name handed to the constructor
    std::string directory;  // expected, after the folder's root and '/'
};

std::ostream& operator<<(std::ostream& os, const DirectoryCase& c) {
    return os << "<" << c.opened << ">";
}

class DirectoryTest : public ScriptTest, public ::testing::WithParamInterface<DirectoryCase> {};

TEST_P(DirectoryTest, KeepsTheLaterSeparator) {
    const DirectoryCase& c = GetParam();
    Write(c.written, "x");
    ParserPtr p = Open(c.opened);
    // The x and the added CR LF make 3, which shows that the file was found under the name as
    // opened.
    ASSERT_EQ(p->size, 3u);
    EXPECT_EQ(std::string(p->directory), folder_.path() + "/" + c.directory);
    EXPECT_EQ(std::string(p->file_name), c.opened);
}

// Whichever separator comes last decides the cut, and the earlier one stays as written:
// "a\\b/c.ini" keeps its backslash in the directory. A name without a separator leaves just the
// folder and its slash.
INSTANTIATE_TEST_SUITE_P(All, DirectoryTest,
                         ::testing::Values(DirectoryCase{"data/scripts/game.ini",
                                                         "data/scripts/game.ini", "data/scripts/"},
                                           DirectoryCase{"a/b/c.ini", "a\\b/c.ini", "a\\b/"},
                                           DirectoryCase{"a/b/c.ini", "a/b\\c.ini", "a/b\\"},
                                           DirectoryCase{"top.ini", "top.ini", ""}));

// Names and directories beyond 255 characters are refused, never cut.
TEST_F(CharStream, OverlongFileNameIsRefused) {
    const std::string name = std::string(252, 'n') + ".ini";  // 256 characters
    fs_log::Capture capture;
    ParserPtr p = Open(name);
    EXPECT_EQ(p->size, 0u);
    EXPECT_EQ(p->text, nullptr);
    // The first 255 characters are kept so that the report can name the file; nothing is opened
    // under the shortened name. The report also tells this from a missing file, which is silent.
    EXPECT_EQ(std::string(p->file_name), name.substr(0, 255));
    EXPECT_EQ(capture.text(), Report("file name limit (255) exceeded", name.substr(0, 255), 1, ""));
}

TEST_F(CharStream, LongestFileNameIsAccepted) {
    // 255 characters in all; the directory part stays short.
    std::string name;
    while (name.size() + 1 + 200 <= 255 - 4) name += "d/";
    // The loop stops at 52 characters of "d/", so 199 letters and the 4 of ".ini" bring the name
    // to exactly 255, with no single part too long for common file systems.
    name += std::string(255 - name.size() - 4, 'f') + ".ini";
    ASSERT_EQ(name.size(), 255u);
    Write(name, "x");
    ParserPtr p = Open(name);
    EXPECT_EQ(p->size, 3u);
    EXPECT_EQ(std::string(p->file_name), name);
}

TEST_F(CharStream, OverlongDirectoryIsRefused) {
    // The folder's root plus this path's folders pass 255 characters.
    std::string dirs;
    while (folder_.path().size() + 1 + dirs.size() < 256) dirs += "dddddddddd/";
    const std::string name = dirs + "a.ini";
    // The name itself must stay within its limit, or the refusal would come from that check and
    // not from the directory's.
    ASSERT_LT(name.size(), 256u);
    Write(name, "x");
    CollectorScope collector;
    fs_log::Capture capture;
    ParserPtr p = Open(name);
    EXPECT_EQ(p->size, 0u);
    EXPECT_EQ(p->text, nullptr);
    EXPECT_EQ(p->scratch, nullptr);
    EXPECT_EQ(capture.text(), Report("directory limit (255) exceeded", name, 1, ""));
    // The refusal reaches the collector as well as the log, each in its own wording.
    EXPECT_EQ(collector.Text(),
              "CBLParse error/1/0 | " + name + ", ln 1 | : directory limit (255) exceeded\n");
}

TEST_F(CharStream, LongRootedPathWithShortDirectoryIsAccepted) {
    // The name has 254 characters, so with the folder in front the whole path passes 255. Only the
    // directory part and the name are limited, not their sum.
    const std::string name = std::string(250, 'f') + ".ini";
    Write(name, "x");
    ParserPtr p = Open(name);
    EXPECT_EQ(p->size, 3u);
    EXPECT_EQ(std::string(p->directory), folder_.path() + "/");
}

// Running out of memory anywhere in construction leaves either a complete
// parser or an empty one, never a half-made one, and leaks nothing.
TEST_F(CharStream, ConstructionOutOfMemory) {
#if !defined(HM_HEAP_FAULTS)
    GTEST_SKIP() << "needs a build with HM_HEAP_FAULTS";
#else
    Write("dir/a.ini", "abc");
    // A first run without faults counts the allocations of one construction, which sets how many
    // positions the loop has to try.
    const unsigned long before = heap_alloc_count();
    delete new CBLParse("dir/a.ini", false, nullptr);
    const unsigned long allocations = heap_alloc_count() - before;
    ASSERT_GE(allocations, 3u);  // the object, the text, the work buffer at least
    for (unsigned long n = 1; n <= allocations; ++n) {
        heap_fail_nth(n);
        CBLParse* p = new CBLParse("dir/a.ini", false, nullptr);
        // Faults are switched off before the checks, so that parsing and the test's own
        // allocations do not fail.
        heap_fail_nth(0);
        if (!p) continue;  // the object itself
        // size tells the two allowed outcomes apart: 5 for "abc" with CR LF, where both buffers
        // must exist, or 0, where neither may.
        if (p->size != 0) {
            EXPECT_EQ(p->size, 5u) << n;
            EXPECT_NE(p->text, nullptr) << n;
            EXPECT_NE(p->scratch, nullptr) << n;
        } else {
            EXPECT_EQ(p->text, nullptr) << n;
            EXPECT_EQ(p->scratch, nullptr) << n;
        }
        int error = 0;
        delete p->ParseTopLevel(&error);  // an empty or whole parser parses safely
        delete p;
    }
#endif
}

}  // namespace
}  // namespace script_test
