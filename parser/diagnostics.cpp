// diagnostics.cpp - ReportError: every error of the script parser.
//
// Contract:
// - ReportError is the virtual entry for callers; ReportErrorV is its body, not
//   virtual, for the constructor (see script_parser.h). Both give the same bytes.
// - The message is formatted into a kReportBufferSize (8192) byte buffer; a
//   longer message is cut to 8191 bytes (vsnprintf truncation).
// - The parsers of the including files report first: `parent` receives the
//   finished message as "%s", so a '%' in it stays a '%'.
// - On 'ERRR' five pieces follow, each a _CLFilter/_CLog pair: "[CBLParse] ",
//   the message, ": in file '%s' in line %d\n", the excerpt, "\n". Neither the
//   message nor the excerpt is ever used as a format.
// - The excerpt is the line holding the character at `pos` - 1, converted to the
//   ANSI code page. A line longer than the buffer is cut to at most 8191
//   characters: from the line's start when the error stands within them, else
//   the 8191 characters before the error position. The converted text is then
//   cut to 8191 bytes at a character boundary. So a report costs the same
//   whatever the length of the line.
// - With g_StartupValidator set, the collector gets GetGroup("CBLParse error", 1)
//   and AddProblem(group, 0, "<file>, ln <line>", "<excerpt>: <message>"); the
//   texts are released right after the calls. When memory runs out for the
//   problem text, the collector step is skipped; the log pieces still go out.
// - The outermost parser's report hook, when set, sees each parser's report
//   after its includers' and before its own log pieces; it changes none of them.
// - Reporting never moves `pos` or `line` and never stops the parse.
// - Raise is how the parser itself reports, by the message's name
//   (language/messages.h): without a sink it is ReportError's body; with one
//   it also tells the sink, once, at the parser where the report arose (the
//   forwarded copies are ReportError's and tell nobody), with the message's
//   severity. A fatal report while `failure_severity` is WARNING is
//   told as a WARNING. An ERROR while `taken` marks the parse as failed.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "imports/filesystem_api.h"
#include "imports/memdump_api.h"
#include "parser/parse_heap.h"
#include "parser/script_parser.h"
#include "support/code_page.h"
#include "support/string_base.h"

namespace {

// One log piece: filter first, write only at a nonzero level.
void LogPiece(const char* piece) {
    const unsigned level = _CLFilter(kChannelERRR);
    if (level) _CLog(kChannelERRR, level, "%s", piece);
}

// The excerpt in the ANSI code page, at most kReportBufferSize - 1 bytes, in a
// block of the parse's allocator; null for an empty excerpt or when no block
// can be had (the report then shows none). A line that converts to more is
// cut to the longest prefix that fits, without splitting a surrogate pair.
// line[count] must be readable (the parser's text ends in a NUL), so that a
// cut can tell a split pair from a line that really ends in an unpaired high
// surrogate, which converts like any other character.
char* ConvertExcerpt(const wchar16* line, std::size_t count) {
    constexpr std::size_t kRoom = kReportBufferSize - 1;
    if (count > kRoom) count = kRoom;  // every unit gives at least one byte
    if (utf16_to_ansi(line, count, nullptr, 0) > kRoom) {
        std::size_t fits = 0, over = count;  // fits converts within kRoom, over does not
        while (over - fits > 1) {
            const std::size_t mid = fits + (over - fits) / 2;
            if (utf16_to_ansi(line, mid, nullptr, 0) <= kRoom) {
                fits = mid;
            } else {
                over = mid;
            }
        }
        count = fits;
    }
    if (count > 0 && line[count - 1] >= 0xD800 && line[count - 1] <= 0xDBFF &&
        line[count] >= 0xDC00 && line[count] <= 0xDFFF) {
        --count;
    }
    const std::size_t bytes = utf16_to_ansi(line, count, nullptr, 0);
    if (bytes == 0) return nullptr;
    char* excerpt = parse_alloc_array<char>(bytes + 1);
    if (excerpt) excerpt[utf16_to_ansi(line, count, excerpt, bytes)] = 0;
    return excerpt;
}

// Files the problem with the collector (when there is one).
void FileProblem(const char* file_name, int line, const char* excerpt, const char* message) {
    IStartupValidator* const collector = g_StartupValidator;
    if (!collector) return;

    char location[kLocationSize];
    std::snprintf(location, sizeof location, "%s, ln %d", file_name, line);

    string_base title("CBLParse error");
    const uint32_t group = collector->GetGroup(&title, 1);
    string_free(title);

    const std::size_t excerpt_length = std::strlen(excerpt);
    const std::size_t message_length = std::strlen(message);
    char* problem = parse_alloc_array<char>(excerpt_length + 2 + message_length + 1);
    if (!problem) return;  // out of memory: no problem text to file
    std::memcpy(problem, excerpt, excerpt_length);
    std::memcpy(problem + excerpt_length, ": ", 2);
    std::memcpy(problem + excerpt_length + 2, message, message_length + 1);
    collector->AddProblem(group, 0, location, problem);
    parse_free(problem);
}

}  // namespace

void CBLParse::ReportError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    ReportErrorV(format, args);
    va_end(args);
}

void CBLParse::Raise(Message message, ...) {
    va_list args;
    va_start(args, message);
    if (sink) {
        RaiseObserved(MessageSeverity(message), true, MessageText(message), args);
    } else {
        ReportErrorV(MessageText(message), args);
    }
    va_end(args);
}

void CBLParse::ReportOutOfMemory() {
    const CBLPARSE_SEVERITY kept = failure_severity;
    failure_severity = CBLPARSE_SEVERITY::ERROR;
    Raise(Message::kOutOfMemory);
    failure_severity = kept;
}

void CBLParse::RaiseObserved(CBLPARSE_SEVERITY severity, bool forward, const char* format,
                             va_list args) {
    char message[kReportBufferSize];
    std::vsnprintf(message, sizeof message, format, args);
    // Only what the game's own parse would report is logged, filed and passed
    // up to the includers: nothing after its first error (read on only
    // because the observer recovers) and nothing under an include whose
    // condition fails. Passed up, every such report cost the include depth
    // in log lines, and a fan-out of faulty includes ran to millions.
    const bool games = taken && !IncludeBudget()->observed_error;
    if (severity == CBLPARSE_SEVERITY::ERROR) severity = failure_severity;
    if (severity == CBLPARSE_SEVERITY::ERROR) {
        ++errors_raised;
        if (taken) IncludeBudget()->observed_error = true;
    }
    sink->Report(*this, severity, message);
    if (games) ReportMessage(message, forward);
}

void CBLParse::ReportErrorV(const char* format, va_list args) {
    char message[kReportBufferSize];
    std::vsnprintf(message, sizeof message, format, args);
    ReportMessage(message, true);
}

void CBLParse::ReportMessage(const char* message, bool forward) {
    if (forward && parent) parent->ReportError("%s", message);

    const CBLParse* outermost = this;
    while (outermost->parent) outermost = outermost->parent;
    if (outermost->report_hook.on_report) {
        outermost->report_hook.on_report(outermost->report_hook.context, *this, message);
    }

    unsigned level = _CLFilter(kChannelERRR);
    if (level) _CLog(kChannelERRR, level, "[CBLParse] ");
    LogPiece(message);
    level = _CLFilter(kChannelERRR);
    if (level) _CLog(kChannelERRR, level, ": in file '%s' in line %d\n", file_name, line);

    // The line that holds the character at pos - 1 (the line starting at pos
    // when that character is itself a line break). Both scans are bounded by the
    // buffer, so a report costs the same on a line of any length.
    constexpr uint32_t kRoom = kReportBufferSize - 1;
    const uint32_t lowest = pos > kRoom ? pos - kRoom : 0;
    uint32_t start = lowest;
    for (uint32_t i = pos; i > lowest; --i) {
        const wchar16 c = UnitAt(i - 1);
        if (IsLineBreak(c)) {
            start = i;
            break;
        }
    }
    const uint32_t last = size - start > kRoom ? start + kRoom : size;
    uint32_t end = pos < last ? pos : last;
    while (end < last && !IsLineBreak(UnitAt(end))) ++end;
    // A line that goes on further than the cursor holds in one block is
    // gathered, with the unit after it, which ConvertExcerpt reads (on the
    // heap: reports nest once per include); without memory for that, the
    // excerpt ends with that block.
    uint32_t held_end = end;
    const wchar16* units = text_.Span(start, &held_end);
    wchar16* gathered = nullptr;
    if (held_end < end) {
        gathered = parse_alloc_array<wchar16>(std::size_t(end - start) + 1);
        if (gathered) {
            for (uint32_t i = start; i <= end; ++i) gathered[i - start] = UnitAt(i);
            units = gathered;
        } else {
            end = held_end;
        }
    }
    char* excerpt = ConvertExcerpt(units, end - start);
    parse_free(gathered);

    FileProblem(file_name, line, excerpt ? excerpt : "", message);

    LogPiece(excerpt ? excerpt : "");
    parse_free(excerpt);
    level = _CLFilter(kChannelERRR);
    if (level) _CLog(kChannelERRR, level, "\n");
}
