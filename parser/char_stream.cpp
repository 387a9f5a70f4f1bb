// char_stream.cpp - construction and destruction of a parser object, and the
// character-stream operations every reader of the language is built on.
//
// Contract:
// - The constructor takes the file's text from the overlay when it holds the
//   name (with the bounds and refusals of a file), else loads it as UTF-16
//   through fs::load_wide_string, and hands it to the cursor (text_cursor.h),
//   which keeps it with CR LF behind, `size` units; everything is allocated
//   here, so that reading never allocates. An unreadable file leaves the
//   parser empty (size 0) without a report. A text, work buffer or directory
//   that cannot be allocated leaves it empty too, after "out of memory", and
//   sets `out_of_memory`.
// - `file_name` and `directory` hold at most 255 characters. A longer name is
//   refused, never cut: a cut name could be the name of another file, and a cut
//   directory would make includes resolve in the wrong folder. The parser then
//   stays empty, `file_name` holds the first 255 characters so the report can say
//   which file it was, and "file name limit (255) exceeded" (resp. "directory
//   limit (255) exceeded" for a rooted directory that does not fit) is reported
//   once, and `refused` is set: an includer and the entry point fail the parse
//   rather than take the file for an empty one.
// - Every failure leaves through AbandonLoad, which reports through the body
//   of ReportError (ReportErrorV) rather than the virtual call, without
//   forwarding it to an includer.
// - With a sink the text is held whole, whatever the piece size.
// - Reading goes through the cursor at `pos`, with no allocation per
//   character; the end value is kEndOfText. `line` follows every LF passed in
//   either direction.
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "imports/filesystem_api.h"
#include "parser/parse_heap.h"
#include "parser/script_parser.h"
#include "support/ascii.h"
#include "support/string_base.h"

namespace {

// Index just after the last '/' or '\' of `path`, or 0 when it has neither.
std::size_t DirectoryEnd(const char* path, std::size_t length) {
    for (std::size_t i = length; i > 0; --i) {
        if (path[i - 1] == '/' || path[i - 1] == '\\') return i;
    }
    return 0;
}

// The directory of a rooted path: up to and including its last separator, or
// all of it when there is none. False, with `out` untouched, when that does
// not fit.
bool CopyDirectory(const char* path, char (&out)[kPathFieldSize]) {
    const std::size_t path_length = std::strlen(path);
    std::size_t keep = DirectoryEnd(path, path_length);
    if (keep == 0) keep = path_length;
    if (keep >= kPathFieldSize) return false;
    std::memcpy(out, path, keep);
    out[keep] = 0;
    return true;
}

}  // namespace

CBLParse::CBLParse(const char* name, bool debug_flag, void* user_varlist,
                   const CBLPARSE_OVERLAY* text_overlay, uint32_t text_piece_units)
    : debug(debug_flag), varlist(user_varlist), overlay(text_overlay), text_(text_piece_units) {
    parse_heap_seal();     // the allocator stays as it is from the first parser on
    if (name) Load(name);  // without a name, nothing to load: an empty parser
}

void CBLParse::Load(const char* name) {
    const std::size_t name_length = std::strlen(name);
    if (name_length >= kPathFieldSize) {
        // The report names the file by its first 255 characters.
        std::memcpy(file_name, name, kPathFieldSize - 1);
        file_name[kPathFieldSize - 1] = 0;
        return AbandonLoad(&refused, Message::kFileNameLimit, int(kPathFieldSize - 1));
    }

    // A text the caller holds in place of the file: its includes resolve in
    // its name's own folder, there being no file to root.
    const wchar16* overlaid = nullptr;
    std::size_t overlaid_length = 0;
    if (overlay && overlay->Find(name, &overlaid, &overlaid_length)) {
        std::memcpy(file_name, name, name_length + 1);
        if (overlaid_length > kMaxTextLength) {
            return AbandonLoad(&refused, Message::kTextLimit, unsigned(kMaxTextLength));
        }
        if (!StoreText(overlaid, overlaid_length))
            return AbandonLoad(&out_of_memory, Message::kOutOfMemory);
        const std::size_t folder = DirectoryEnd(name, name_length);
        std::memcpy(directory, name, folder);
        directory[folder] = 0;
        return;
    }
    // A sealed overlay is the parse's only source: what it lacks is unreadable.
    if (overlay && overlay->Sealed()) return;

    wchar16* loaded = fs::load_wide_string(name);
    if (!loaded) return;  // unreadable: an empty parser, and nothing is said
    std::memcpy(file_name, name, name_length + 1);
    const std::size_t length = wstr_len(loaded);
    const bool fits = length <= kMaxTextLength;
    const bool stored = fits && StoreText(loaded, length);
    delete[] loaded;
    if (!fits) return AbandonLoad(&refused, Message::kTextLimit, unsigned(kMaxTextLength));
    if (!stored) return AbandonLoad(&out_of_memory, Message::kOutOfMemory);

    // A loaded file always has a rooted path, so a null one means the file
    // system ran out of memory. Without the directory, includes would resolve
    // in the wrong folder.
    string_base rooted = fs::root_path(name);
    if (!rooted.data) return AbandonLoad(&out_of_memory, Message::kOutOfMemory);
    const bool directory_fits = CopyDirectory(rooted.c_str(), directory);
    string_free(rooted);
    if (!directory_fits) {
        return AbandonLoad(&refused, Message::kDirectoryLimit, int(kPathFieldSize - 1));
    }
}

bool CBLParse::StoreText(const wchar16* loaded, std::size_t length) {
    scratch = parse_alloc_array<wchar16>(length + 2);
    // An observed text stays whole: the sink is handed all of it at once.
    if (!scratch || !text_.Load(loaded, length, sink != nullptr)) return false;
    text = text_.Whole();
    size = text_.Size();
    return true;
}

void CBLParse::DropText() {
    text_.Drop();
    parse_free(scratch);
    text = scratch = nullptr;
    size = 0;
}

void CBLParse::AbandonLoad(bool* flag, Message message, ...) {
    DropText();
    *flag = true;
    const char* const format = MessageText(message);
    va_list args;
    va_start(args, message);
    // An included file's parser that reports to a sink has its includer as
    // `parent` already; like the game's, this report is not forwarded.
    if (sink) {
        RaiseObserved(MessageSeverity(message), false, format, args);
    } else {
        ReportErrorV(format, args);
    }
    va_end(args);
}

CBLParse::~CBLParse() {
    DropText();
    pos = 0;
    delete constants;  // the head's destructor frees the whole chain
    constants = nullptr;
    delete constant_index;
    constant_index = nullptr;
    delete declaration_index;
    declaration_index = nullptr;
}

// line_comment = '//' { any character but LF } LF, the '//' read already.
int CBLParse::SkipLine() {
    // Only the LF that ends the line counts a line. A U+FFFF reads as the
    // end, as through GetChar, and is consumed.
    const wchar16 stop =
        text_.Take(&pos, [](wchar16 c) { return c != kLineFeed && c != kEndOfText && c != 0; });
    if (stop == 0) return -1;
    ++pos;  // the LF or the U+FFFF
    if (stop != kLineFeed) return -1;
    ++line;
    return 0;
}

// block_comment = '/*' { any character } '*/', the '/*' read already; -1 when
// the text ends first.
int CBLParse::SkipBlockComment() {
    for (;;) {
        int c = GetChar();
        if (c == kEndOfText) return -1;
        if (c != kBlockCommentStar) continue;
        c = GetChar();
        if (c == kCommentMark) return 0;
        if (c == kEndOfText) return -1;
        UngetChar();  // "**/": the second '*' may start the closing pair
    }
}

// blanks = { ' ' | TAB | CR | LF | line_comment | block_comment }; -1 when
// nothing but blanks is left.
int CBLParse::SkipBlanksAndComments() {
    // An empty parser has no text at all.
    if (pos >= size) return -1;
    for (;;) {
        int32_t at_line = line;
        const wchar16 stop = text_.Take(&pos, [&at_line](wchar16 c) {
            if (!IsBlank(c)) return false;
            if (c == kLineFeed) ++at_line;
            return true;
        });
        line = at_line;
        if (stop != kCommentMark) break;
        GetChar();
        const int after = GetChar();
        if (after == kCommentMark) {
            SkipLine();
        } else if (after == kBlockCommentStar) {
            if (SkipBlockComment() == -1) break;
        } else {
            // A lone '/' is no blank: it is the caller's next character.
            if (after != kEndOfText) UngetChar();
            UngetChar();
            break;
        }
    }
    return pos >= size ? -1 : 0;
}

// word = { letter | digit | '_' }, at most kIdentifierSize - 1 characters
// (possibly none); 1 after the report of a longer one, -1 at the end of the
// text.
int CBLParse::ReadWord(char out[kIdentifierSize]) {
    // Word characters straight from the text: none of them is an LF, so
    // `line` stays, and the character after the word is looked at, not taken.
    if (pos >= size) {
        out[0] = 0;
        return -1;
    }
    std::size_t n = 0;
    const wchar16 next = text_.Take(&pos, [out, &n](wchar16 c) {
        if (!IsWordChar(c) || n == kMaxWordLength) return false;
        out[n++] = char(c);
        return true;
    });
    out[n] = 0;
    if (n == kMaxWordLength && IsWordChar(next)) {
        // The 40th word character: reported as read, then put back.
        ++pos;
        Raise(Message::kWordLimit, int(kIdentifierSize));
        --pos;
        return 1;
    }
    if (next == 0) return -1;  // the text's end
    if (next == kEndOfText) {
        ++pos;  // U+FFFF reads as the end value, which is not put back
        return -1;
    }
    return 0;
}

// member = [ '.' { letter | digit | '_' } ]: the last character of the word
// after the '.' (0 without one); 1 after the report of a word too long, -1 at
// the end of the text.
int CBLParse::ReadMember(char* member) {
    *member = 0;
    int c = GetChar();
    if (c != kMemberMark) {
        if (c != kEndOfText) UngetChar();
        return 0;
    }
    int room = int(kIdentifierSize);
    c = GetChar();
    while (IsWordChar(c)) {
        if (room <= 1) {
            Raise(Message::kWordLimit, int(kIdentifierSize));
            UngetChar();
            *member = 0;
            return 1;
        }
        *member = char(c);
        --room;
        c = GetChar();
    }
    if (c == kEndOfText) return -1;
    UngetChar();
    return 0;
}

uint32_t CBLParse::FindLineEnd() const {
    for (uint32_t i = pos; i < size; ++i) {
        const wchar16 c = text_.At(i);
        if (IsLineBreak(c)) return i;
    }
    return size;
}
