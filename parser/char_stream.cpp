// char_stream.cpp - construction and destruction of a parser object, and the
// character-stream operations every reader of the language is built on.
//
// Contract:
// - The constructor loads the file as UTF-16 through fs::load_wide_string and
//   keeps `size` + 1 characters: the text, CR, LF, NUL, in pieces (see
//   script_parser.h) all allocated and filled here, so that reading never
//   allocates. An unreadable file leaves the parser empty (size 0) without a
//   report. A text, work buffer or directory that cannot be allocated leaves
//   it empty too, after "out of memory", and sets `out_of_memory`.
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
// - With a sink the text is one piece, whatever g_text_piece_units says.
// - Reading is by index, with no allocation per character; the end value is
//   kEndOfText. `line` follows every LF passed in either direction.
// - A scan straight over `text` stops at the NUL behind each piece; where that
//   is not the text's end (`pos` < `size`), it calls NextPiece and goes on.
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "imports/filesystem_api.h"
#include "parser/script_parser.h"
#include "support/ascii.h"
#include "support/heap.h"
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

// Units [from, from + count) of the text as the parser holds it: the loaded
// `length` units, then CR LF.
void CopyTextUnits(const wchar16* loaded, std::size_t length, std::size_t from, std::size_t count,
                   wchar16* out) {
    static constexpr wchar16 kLineEnd[2] = {'\r', '\n'};
    const std::size_t taken = from >= length ? 0 : (length - from < count ? length - from : count);
    std::memcpy(out, loaded + from, taken * sizeof(wchar16));
    for (std::size_t i = taken; i < count; ++i) out[i] = kLineEnd[from + i - length];
}

// How many units before piece `k`'s own part it carries: kTextReadBehind, or
// all there are.
uint32_t UnitsBehind(uint32_t k, uint32_t piece_units) {
    const uint64_t start = uint64_t(k) * piece_units;
    return start < kTextReadBehind ? uint32_t(start) : uint32_t(kTextReadBehind);
}

}  // namespace

uint32_t g_text_piece_units = uint32_t(kTextPieceUnits);

CBLParse::CBLParse(const char* name, bool debug_flag, void* user_varlist)
    : debug(debug_flag), varlist(user_varlist) {
    if (name) Load(name);  // without a name, nothing to load: an empty parser
}

void CBLParse::Load(const char* name) {
    const std::size_t name_length = std::strlen(name);
    if (name_length >= kPathFieldSize) {
        // The report names the file by its first 255 characters.
        std::memcpy(file_name, name, kPathFieldSize - 1);
        file_name[kPathFieldSize - 1] = 0;
        return AbandonLoad(&refused, "file name limit (%d) exceeded", int(kPathFieldSize - 1));
    }

    wchar16* loaded = fs::load_wide_string(name);
    if (!loaded) return;  // unreadable: an empty parser, and nothing is said
    std::memcpy(file_name, name, name_length + 1);
    const std::size_t length = wstr_len(loaded);
    const bool fits = length <= kMaxTextLength;
    const bool stored = fits && StoreText(loaded, length);
    delete[] loaded;
    if (!fits) return AbandonLoad(&refused, "text limit (%u) exceeded", unsigned(kMaxTextLength));
    if (!stored) return AbandonLoad(&out_of_memory, "out of memory");

    // A loaded file always has a rooted path, so a null one means the file
    // system ran out of memory. Without the directory, includes would resolve
    // in the wrong folder.
    string_base rooted = fs::root_path(name);
    if (!rooted.data) return AbandonLoad(&out_of_memory, "out of memory");
    const bool directory_fits = CopyDirectory(rooted.c_str(), directory);
    string_free(rooted);
    if (!directory_fits) {
        return AbandonLoad(&refused, "directory limit (%d) exceeded", int(kPathFieldSize - 1));
    }
}

bool CBLParse::StoreText(const wchar16* loaded, std::size_t length) {
    const uint32_t with_line_end = uint32_t(length) + 2;
    // An observed text stays whole: the sink is handed all of it at once.
    piece_units = sink ? with_line_end : g_text_piece_units ? g_text_piece_units : 1;
    const uint32_t count = (with_line_end - 1) / piece_units + 1;
    scratch = static_cast<wchar16*>(heap_alloc(std::size_t(with_line_end) * sizeof(wchar16)));
    pieces = static_cast<wchar16**>(heap_alloc(std::size_t(count) * sizeof(wchar16*)));
    if (!scratch || !pieces) return false;
    // piece_count counts the pieces made so far, which DropText frees.
    for (uint32_t k = 0; k < count; ++k) {
        const std::size_t start = std::size_t(k) * piece_units;
        const std::size_t own =
            with_line_end - start < piece_units ? with_line_end - start : piece_units;
        const std::size_t behind = UnitsBehind(k, piece_units);
        // The units behind are copied in when the reader gets here, from the
        // piece before, which is whole until then.
        wchar16* const block =
            static_cast<wchar16*>(heap_alloc((behind + own + 1) * sizeof(wchar16)));
        if (!block) return false;
        pieces[piece_count++] = block;
        CopyTextUnits(loaded, length, start, own, block + behind);
        block[behind + own] = 0;
        if (k == 0) text = block;
    }
    size = with_line_end;
    limit = count == 1 ? size : piece_units;
    return true;
}

void CBLParse::DropText() {
    for (uint32_t k = 0; k < piece_count; ++k) heap_free(pieces[k]);
    heap_free(pieces);
    heap_free(scratch);
    pieces = nullptr;
    text = scratch = nullptr;
    piece_count = piece = base = limit = 0;
    size = 0;
}

bool CBLParse::NextPiece() {
    if (pos < limit) return false;  // not at this piece's end: nothing to do
    while (limit < size) {
        wchar16* const next = pieces[piece + 1];
        const uint32_t behind = UnitsBehind(piece + 1, piece_units);
        std::memcpy(next, text + (limit - behind - base), behind * sizeof(wchar16));
        heap_free(text);
        pieces[piece] = nullptr;
        ++piece;
        text = next;
        base = limit - behind;
        limit = size - limit > piece_units ? limit + piece_units : size;
        if (pos < limit) return true;
    }
    return false;
}

wchar16 CBLParse::UnitAt(uint32_t i) const {
    if (i < base) return 0;  // freed already: never asked for (see the contract)
    if (i < limit) return text[i - base];
    if (i >= size) return 0;
    // Further on, in a piece the reader has not reached: its own part.
    const uint32_t k = i / piece_units;
    return pieces[k][UnitsBehind(k, piece_units) + (i - k * piece_units)];
}

void CBLParse::AbandonLoad(bool* flag, const char* format, ...) {
    DropText();
    *flag = true;
    va_list args;
    va_start(args, format);
    // An included file's parser that reports to a sink has its includer as
    // `parent` already; like the game's, this report is not forwarded.
    if (sink) {
        RaiseObserved(CBLPARSE_SEVERITY::ERROR, false, format, args);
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
    // Straight over the text: only the LF that ends the line counts a line.
    // A U+FFFF reads as the end, as through GetChar, and is consumed.
    for (;;) {
        if (pos >= limit && !NextPiece()) return -1;
        const wchar16 c = text[pos++ - base];
        if (c == '\n') {
            ++line;
            return 0;
        }
        if (c == kEndOfText) return -1;
    }
}

// block_comment = '/*' { any character } '*/', the '/*' read already; -1 when
// the text ends first.
int CBLParse::SkipBlockComment() {
    for (;;) {
        int c = GetChar();
        if (c == kEndOfText) return -1;
        if (c != '*') continue;
        c = GetChar();
        if (c == '/') return 0;
        if (c == kEndOfText) return -1;
        UngetChar();  // "**/": the second '*' may start the closing pair
    }
}

// blanks = { ' ' | TAB | CR | LF | line_comment | block_comment }; -1 when
// nothing but blanks is left.
int CBLParse::SkipBlanksAndComments() {
    // The scan stops at the NUL behind the piece without a bound of its own.
    // An empty parser has no text at all.
    if (pos >= size) return -1;
    for (;;) {
        const wchar16 c = text[pos - base];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++pos;
            continue;
        }
        if (c == '\n') {
            ++pos;
            ++line;
            continue;
        }
        if (c == 0 && NextPiece()) continue;
        if (c != '/') break;
        GetChar();
        const int after = GetChar();
        if (after == '/') {
            SkipLine();
        } else if (after == '*') {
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
    // The NUL behind the piece ends every run; a word goes on in the next one.
    if (pos >= size) {
        out[0] = 0;
        return -1;
    }
    std::size_t n = 0;
    do {
        while (ascii_is_word_char(text[pos - base])) {
            if (n == kIdentifierSize - 1) {
                // The 40th word character: reported as read, then put back.
                ++pos;
                Raise(CBLPARSE_SEVERITY::ERROR, "word limit (%d) exceeded", int(kIdentifierSize));
                --pos;
                out[n] = 0;
                return 1;
            }
            out[n++] = char(text[pos++ - base]);
        }
    } while (pos == limit && NextPiece());
    out[n] = 0;
    if (pos >= size) return -1;
    if (text[pos - base] == kEndOfText) {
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
    if (c != '.') {
        if (c != kEndOfText) UngetChar();
        return 0;
    }
    int room = int(kIdentifierSize);
    c = GetChar();
    while (ascii_is_word_char(c)) {
        if (room <= 1) {
            Raise(CBLPARSE_SEVERITY::ERROR, "word limit (%d) exceeded", int(kIdentifierSize));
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
        const wchar16 c = UnitAt(i);
        if (c == '\r' || c == '\n') return i;
    }
    return size;
}
