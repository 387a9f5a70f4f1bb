// cblparse_options.cpp - reading cblparse's options.
#include "tools/cblparse_options.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cblparse/api_limits.h"
#include "cblparse/syntax.h"

namespace {

// The whole text must be one decimal number. strtoll alone would stop at the first odd character,
// so "12x" is refused because end is left on the x, and "0x10" likewise because base 10 reads only
// the 0. Leading blanks and a plus sign pass, as strtoll skips them. On failure *out keeps its old
// value.
bool ReadIntValue(const std::string& text, int* out) {
    // For an empty text strtoll converts nothing and leaves end on the terminating NUL, so the
    // test below would take it for a valid 0.
    if (text.empty()) return false;
    // strtoll sets errno on overflow but never clears it, so a value left by an earlier call would
    // make a good number look bad.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // Two ranges are checked: errno catches what does not fit a long long, the comparisons what
    // fits there but not in 32 bits. 2147483647 passes; 2147483648 converts without error and is
    // refused by the last comparison.
    if (errno != 0 || *end != 0 || value < INT32_MIN || value > INT32_MAX) return false;
    *out = static_cast<int>(value);
    return true;
}

// Takes whatever strtof reads to the end of the text, so exponents, hexadecimal floats, "inf" and
// "nan" all pass, while "1.5f" is refused for its trailing f. An empty text is turned away first,
// since strtof would give 0 for it with end on the NUL.
bool ReadFloatValue(const std::string& text, float* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // Out-of-range values come back as +-inf or 0 with ERANGE; both are fine
    // stand-ins for what the user wrote, so errno is not looked at.
    const float value = std::strtof(text.c_str(), &end);
    if (*end != 0) return false;
    *out = value;
    return true;
}

// "X,Y,Z" (count 3) or "X,Y,Z,W" (count 4).
bool ReadFloatList(const std::string& text, std::size_t count, float* out) {
    // For "1,2,3" and count 3, the commas found are at 1, 3 and nowhere, and start moves through
    // 0, 2 and 4. Items go straight into out, so a bad third item leaves the first two written; a
    // caller must not use out after false.
    std::size_t start = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t comma = text.find(',', start);
        const bool last = i + 1 == count;
        // A comma must follow each item but the last, and none may follow the last. With count 3,
        // "1,2" fails at its second item, which has no comma, and "1,2,3,4" fails at its third,
        // which has one.
        if (last != (comma == std::string::npos)) return false;
        const std::string item = text.substr(start, last ? std::string::npos : comma - start);
        if (!ReadFloatValue(item, &out[i])) return false;
        // After the last item comma is npos and this sum wraps to 0, which does no harm because
        // the loop ends before start is read again.
        start = comma + 1;
    }
    return true;
}

// Splits "NAME=VALUE" at the first '='.
bool SplitAssignment(const std::string& text, std::string* name, std::string* value) {
    // Only the first '=' splits, so a string value may hold more of them: "title=a=b" gives the
    // name title and the value a=b. Either half may come out empty; AddVariable judges both
    // afterwards.
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) return false;
    *name = text.substr(0, equals);
    *value = text.substr(equals + 1);
    return true;
}

// Reads the argument of one variable option; false with `problem` set on error.
bool AddVariable(const std::string& option, const std::string& argument, VariableTable* table,
                 std::string* problem) {
    std::string name;
    std::string value;
    if (!SplitAssignment(argument, &name, &value)) {
        *problem = option + " expects NAME=VALUE, not '" + argument + "'";
        return false;
    }
    // Member 0 stands for a --float given without a member, the entry that answers for any member.
    char member = 0;
    if (option == "--float") {
        // Only --float splits its name at a dot. "pos.x=1.5" becomes the name pos with member x;
        // "pos.xy" and "a.b.c" are refused, as what follows the first dot is longer than one
        // character. For the other options a dot stays in the name and is left to the name check
        // below.
        const std::size_t dot = name.find('.');
        if (dot != std::string::npos) {
            const std::string suffix = name.substr(dot + 1);
            // The cast keeps a byte above 127 from being passed on as a negative number where char
            // is signed.
            if (suffix.size() != 1 || !IsScriptNameChar(static_cast<unsigned char>(suffix[0]))) {
                *problem = "--float member must be one letter, digit or '_': '" + name + "'";
                return false;
            }
            member = suffix[0];
            name.resize(dot);
        }
    }
    // This comes after the member has been cut off, so the name is judged, and later stored,
    // without its ".M".
    if (!IsScriptName(name)) {
        *problem = option + ": '" + name + "' is not a variable name (1 to " +
                   std::to_string(kIdentifierSize - 1) + " of A-Z, a-z, 0-9, _)";
        return false;
    }
    // Each branch reads into a local and stores only on success, so a refused value never reaches
    // the table. Storing through operator[] is what lets a later option replace an earlier one of
    // the same type and name.
    bool ok = false;
    if (option == "--int") {
        int v = 0;
        ok = ReadIntValue(value, &v);
        if (ok) table->ints[name] = v;
    } else if (option == "--float") {
        float v = 0;
        ok = ReadFloatValue(value, &v);
        // The key is the pair of name and member, so "--float a=1 --float a.x=2" leaves two
        // entries, one under member 0 and one under x, and neither replaces the other.
        if (ok) table->floats[{name, member}] = v;
    } else if (option == "--vec3") {
        std::array<float, 3> v{};
        ok = ReadFloatList(value, 3, v.data());
        if (ok) table->vec3s[name] = v;
    } else if (option == "--vec4") {
        std::array<float, 4> v{};
        ok = ReadFloatList(value, 4, v.data());
        if (ok) table->vec4s[name] = v;
    } else {  // --string
        // The bound counts bytes, not characters, and an empty value is accepted: "--string NAME="
        // defines an empty string.
        ok = value.size() <= kMaxStringVariableLength && value.find('\0') == std::string::npos;
        if (ok) table->strings[name] = value;
        if (!ok) {
            *problem =
                "--string value longer than " + std::to_string(kMaxStringVariableLength) + " bytes";
            // Returns here so that the general message below does not overwrite this one, and does
            // not quote an overlong value back.
            return false;
        }
    }
    if (!ok) *problem = option + ": '" + value + "' is not a valid value";
    return ok;
}

// Keep this list in step with the branches of AddVariable. Its last branch takes every option it
// has not matched as --string, so a new type added here alone would be stored as a string.
bool IsVariableOption(const std::string& arg) {
    return arg == "--int" || arg == "--float" || arg == "--vec3" || arg == "--vec4" ||
           arg == "--string";
}

// Keeps the first option that only a script can use, for --read-binary's check.
void NoteScriptOption(const std::string& arg, Options* options) {
    if (options->script_option.empty()) options->script_option = arg;
}

// The rules of --json and --read-binary, checked after the older ones so that
// a command line that was refused before gets the same message.
bool CheckNewModes(const Options& options, std::string* problem) {
    // The first rule broken sets the message, so the order of the tests decides which one a
    // command line with several faults gets. Reaching the last branch means that none was broken.
    if (options.print && options.json) {
        *problem = "--print and --json exclude each other";
    } else if (options.json && options.has_output && options.output == "-") {
        *problem = "--json and -o - would both write to standard output";
    } else if (options.read_binary && !options.script_option.empty()) {
        *problem = options.script_option + " does not apply to --read-binary";
    } else {
        return true;
    }
    return false;
}

// --indent's N: blanks per level, 0 to kMaxFormatIndent.
bool ReadIndent(const std::string& text, uint32_t* out) {
    // Two characters at most keep the number under 100, so strtoul cannot overflow. It also
    // refuses padded forms such as "016".
    if (text.empty() || text.size() > 2) return false;
    for (char c : text) {
        // strtoul would accept blanks and a sign by itself, and would turn "-1" into a huge number
        // instead of failing.
        if (c < '0' || c > '9') return false;
    }
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    if (value > kMaxFormatIndent) return false;
    *out = uint32_t(value);
    return true;
}

// The rules of --format, given it: its own options, its FILEs, and none of
// the options of a parse or a dump (`other`, the first of them given).
bool CheckFormat(const std::vector<std::string>& files, const std::string& other, Options* options,
                 std::string* problem) {
    // Tested before the FILEs are counted, so a stray option is named even when no FILE is given.
    // --lint and --json are among the options that end up in `other` here.
    if (!other.empty()) {
        *problem = other + " does not apply to --format";
    } else if (options->format_write && options->format_check) {
        *problem = "--write and --check exclude each other";
    } else if (files.empty()) {
        *problem = "no FILE given";
    } else if (files.size() > 1 && !options->format_write && !options->format_check) {
        *problem = "--format prints one FILE; --write and --check take several";
    } else {
        options->files = files;
        // `file` repeats the first FILE for code that wants a single name; files[0] exists because
        // the empty list was refused above.
        options->file = files[0];
        return true;
    }
    return false;
}

// The rules of --lint, given it: its FILEs, and none of the options that
// only mean something for a parse's tree, a dump or --format (`other`, the
// first of them given).
bool CheckLint(const std::vector<std::string>& files, const std::string& other, Options* options,
               std::string* problem) {
    // --json, --root and the variable options never arrive in `other`, as they do apply to --lint.
    // The options of --format alone have been refused before this is called.
    if (!other.empty()) {
        *problem = other + " does not apply to --lint";
    } else if (files.empty()) {
        *problem = "no FILE given";
    } else {
        options->files = files;
        options->file = files[0];
        return true;
    }
    return false;
}

}  // namespace

// Works in two passes: the loop reads the arguments in order and records them, then the checks
// after it judge the combination, so the order of the options does not matter to those rules.
// Anything but kRun may leave *options partly filled, and *problem is set only for kUsageError.
CommandLine ParseCommandLine(int argc, const char* const* argv, Options* options,
                             std::string* problem) {
    std::vector<std::string> files;
    bool options_done = false;
    // The first option of a parse or a dump, and the first of --format's own.
    std::string not_format;
    std::string format_only;
    // The first option that --lint refuses.
    std::string not_lint;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An empty argument, a lone "-" and everything after "--" count as FILEs. The test for
        // empty comes before arg[0] is looked at.
        if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
            files.push_back(arg);
            continue;
        }
        // These notes are taken for every option before it is known which mode was chosen, since
        // --format or --lint may come last on the line. Only the first offender is kept, and that
        // is the one the message names.
        const bool format_option = arg == "--write" || arg == "--check" || arg == "--indent";
        if (format_option && format_only.empty()) format_only = arg;
        if (!format_option && arg != "--" && arg != "--format" && not_format.empty()) {
            not_format = arg;
        }
        if (not_lint.empty() &&
            (arg == "--debug" || arg == "--print" || arg == "-o" || arg == "--read-binary")) {
            not_lint = arg;
        }
        if (arg == "--") {
            options_done = true;
        } else if (arg == "--help" || arg == "-h") {
            // Help wins over everything after it and over rules not yet checked, but a faulty
            // option before it has already ended the loop with a usage error.
            return CommandLine::kHelp;
        } else if (arg == "--debug") {
            options->debug = true;
            NoteScriptOption(arg, options);
        } else if (arg == "--print") {
            options->print = true;
        } else if (arg == "--json") {
            options->json = true;
        } else if (arg == "--read-binary") {
            options->read_binary = true;
        } else if (arg == "--format") {
            options->format = true;
        } else if (arg == "--lint") {
            options->lint = true;
        } else if (arg == "--write") {
            options->format_write = true;
        } else if (arg == "--check") {
            options->format_check = true;
        } else if (arg == "--indent") {
            if (i + 1 >= argc) {
                *problem = arg + " needs an argument";
                return CommandLine::kUsageError;
            }
            // The increment consumes the argument, so the loop does not read it as an option or a
            // FILE, and argv[i] in the message below is already the refused text.
            if (!ReadIndent(argv[++i], &options->indent)) {
                *problem = "--indent expects a number from 0 to " +
                           std::to_string(kMaxFormatIndent) + ", not '" + argv[i] + "'";
                return CommandLine::kUsageError;
            }
        } else if (arg == "--root" || arg == "-o" || IsVariableOption(arg)) {
            // -o is left out because it also works with --read-binary; --root and the variables do
            // not, and CheckNewModes refuses them there.
            if (arg != "-o") NoteScriptOption(arg, options);
            if (i + 1 >= argc) {
                *problem = arg + " needs an argument";
                return CommandLine::kUsageError;
            }
            // The next argument is taken whatever it looks like: "-o --print" names a file --print
            // and does not turn printing on.
            const std::string value = argv[++i];
            if (arg == "--root") {
                if (value.empty()) {
                    *problem = "--root needs a folder";
                    return CommandLine::kUsageError;
                }
                options->root = value;
            } else if (arg == "-o") {
                if (value.empty()) {
                    *problem = "-o needs a file name or '-'";
                    return CommandLine::kUsageError;
                }
                options->has_output = true;
                options->output = value;
            } else if (!AddVariable(arg, value, &options->variables, problem)) {
                return CommandLine::kUsageError;
            }
        } else {
            *problem = "unknown option '" + arg + "'";
            return CommandLine::kUsageError;
        }
    }
    // The modes are settled in a fixed order. --format comes first, so --format with --lint is
    // refused as an option that does not apply to --format, and each mode returns before the rule
    // of exactly one FILE below.
    if (options->format) {
        return CheckFormat(files, not_format, options, problem) ? CommandLine::kRun
                                                                : CommandLine::kUsageError;
    }
    if (!format_only.empty()) {
        *problem = format_only + " only goes with --format";
        return CommandLine::kUsageError;
    }
    if (options->lint) {
        return CheckLint(files, not_lint, options, problem) ? CommandLine::kRun
                                                            : CommandLine::kUsageError;
    }
    // Holds for a parse and for --read-binary alike, each of which works on a single FILE.
    if (files.size() != 1) {
        *problem = files.empty() ? "no FILE given" : "more than one FILE given";
        return CommandLine::kUsageError;
    }
    options->file = files[0];
    // "-o -" by itself is fine, because the tree is then printed only when --print or --json asks
    // for it.
    if (options->print && options->has_output && options->output == "-") {
        *problem = "--print and -o - would both write to standard output";
        return CommandLine::kUsageError;
    }
    return CheckNewModes(*options, problem) ? CommandLine::kRun : CommandLine::kUsageError;
}

// The text is a string literal: it lives as long as the program and the caller must not free it.
// It is full of % signs, so print it with fputs, as main does, and never as a printf format.
const char* HelpText() {
    // The raw literal starts right after the parenthesis so that no blank line comes first, and
    // ends at the first closing parenthesis followed by a quote, a pair the text must therefore
    // not contain. Bounds are written out here by hand: 1073741824 is kMaxDumpBytes, and the
    // limits for --string and --indent have their constants too, so a change to one must be
    // repeated in this text.
    return R"(Usage: cblparse [OPTIONS] FILE
       cblparse --read-binary [--print | --json] [-o OUT] FILE
       cblparse --format [--write | --check] [--indent N] FILE...
       cblparse --lint [--json] [--root DIR] [VARIABLES] FILE...

Parses the CBLParse script FILE with every file it includes, as the game does
with its configuration file, and prints or writes the resulting keyword tree.
With --read-binary, FILE is a tree in the binary form instead (as -o writes
it), which is read back and printed or written again.
With --format, FILE is a script read from disk as named and laid out in the
one canonical form (docs/formatting.md); no parse runs, nothing is included.
With --lint, every problem of each FILE and of the files it includes is
listed, one a line as "FILE:LINE:COL: error|warning: MESSAGE" (docs/linting.md).

Options:
  --root DIR           mount DIR as the only data source (default: the current
                       folder); FILE and include names are looked up there, and
                       a name not found there is read from disk as given
  --int NAME=V         int variable %NAME (signed 32-bit decimal)
  --float NAME=V       float variable %NAME, answering for any member (%NAME.x)
  --float NAME.M=V     float variable %NAME.M for the one member letter M only;
                       preferred over NAME=V for that member
  --vec3 NAME=X,Y,Z    vec3 variable %NAME
  --vec4 NAME=X,Y,Z,W  vec4 variable %NAME
  --string NAME=TEXT   string variable %NAME (at most 255 bytes)
  --debug              also trace every include on standard error
  -o OUT               write the tree in the tagged binary form to OUT
                       ('-' for standard output); a file is replaced whole or
                       not at all (written beside it first, then renamed)
  --print              print the tree readably on standard output; the default
                       when neither -o nor --json is given (with -o FILE, both
                       happen)
  --json               print the tree as JSON on standard output instead (with
                       -o FILE, both happen); excludes --print
  --read-binary        FILE is a binary dump, read from disk as named; --root,
                       --debug and the variable options do not apply to it
  --format             print FILE laid out in the canonical form
  --write              with --format: put each FILE's layout in its place
                       instead (whole or not at all); an unchanged FILE is
                       not touched
  --check              with --format: name each FILE whose layout differs,
                       one a line on standard output, and change nothing
  --indent N           with --format: blanks per block level, 0 to 16
                       (default 4)
  --lint               list every problem of each FILE on standard output
                       (with --json, as a JSON array); the parse goes on after
                       each error and also reads the includes whose condition
                       does not hold; --root and the variables apply
  -h, --help           show this text
  --                   ends the options

Variables: without any variable option the parser gets no variables (exactly
as the game's configuration file is read), and every %NAME in a script is a
fatal error. With at least one, %NAME is looked up among the names given for
the type being read, compared exactly (case matters). An int or string that is
not given is a fatal error; a float, vec3 or vec4 that is not given gives a
warning and reads as zeros. Later options replace earlier ones of the same name.

Printed form: one keyword a line as name(value, ...), the keywords of its
block below it indented by two more spaces. Values are in script syntax: ints;
floats with a '.' (nan, inf and -inf, which have no literal, as those words);
"strings" with \" \\ \t and \n (for CR LF) escaped, other characters as they
are; vectors as [x, y, z] and [x, y, z, w]. A value read from a variable is
followed by /* %NAME */, or /* %NAME.M */ with its member.

JSON form: an array of the keywords, each {"name", "params", "children"}; a
value is {"type", "value"}, with "variable" and "member" when it has them.
Floats read back to the same bits; NaN and the infinities are the strings
"nan", "inf" and "-inf". An empty tree is []. docs/cblparse-json.md has it all.

Binary form: it holds no member codes, and a string without text is written
as an empty one; a tree read back with --read-binary shows /* %NAME */ for
/* %NAME.M */.

Messages: every piece the parser logs on 'ERRR' (errors, warnings, and the
final "Parser: cant parse file" line) and, with --debug, on 'CLOG' (the include
trace) goes to standard error exactly as formatted, nothing added. Problems of
cblparse itself are written as "cblparse: ..." lines.

Exit status:
  0  the parse ended without a fatal error. The tree is printed and/or written;
     an empty tree prints nothing ([] with --json) and writes nothing: OUT is
     created empty (the binary form has no empty list, so not even the end tag
     is written).
  1  a fatal error stopped the parse: standard error ends with the line
     "Parser: cant parse file 'FILE'"; nothing is printed and OUT is not touched.
     With --read-binary: FILE is not a well-formed binary dump; the line
     "cblparse: ..." names the fault and the offset where reading stopped,
     nothing is printed and OUT is not touched. Likewise for a FILE of more
     than 1073741824 bytes, which is read no further than that (a pipe or a
     device too): "cblparse: 'FILE' is too big for a binary dump: ...".
  2  usage error, or FILE cannot be read.
  3  OUT cannot be opened or written.

With --format: 0 when every FILE was laid out (with --check: none would
change); 1 when the syntax of a FILE cannot be read (an unclosed string,
block comment or bracket, an unmatched bracket: "FILE:LINE:COL: error: ...")
or it is not valid in its encoding, nothing being written for it, and with
--check when some FILE would change; 2 for a usage error or a FILE that cannot
be read; 3 when a FILE cannot be written. With several FILEs, each is done
and the status is the highest of theirs.

With --lint: 0 when no problem listed is an error; 1 when one is; 2 for a
usage error or a FILE that cannot be read (listed as an error at 1:1); 3 when
standard output cannot be written. Every FILE is checked.
)";
}
