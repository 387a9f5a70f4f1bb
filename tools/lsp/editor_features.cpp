// editor_features.cpp - the editor features over the index.
#include "tools/lsp/editor_features.h"

#include <set>

namespace {

using rapidjson::Value;

// Copies the bytes into the allocator's memory by explicit length, so the JSON value may outlive
// `s` and a zero byte inside the text does not cut it short.
Value Str(const std::string& s, JsonAllocator& a) {
    return Value(s.c_str(), rapidjson::SizeType(s.size()), a);
}

Value PositionValue(TextPosition p, JsonAllocator& a) {
    Value v(rapidjson::kObjectType);
    v.AddMember("line", p.line, a);
    v.AddMember("character", p.column, a);
    return v;
}

// `range` comes by value because a rapidjson value cannot be copied, only moved: callers pass a
// temporary, and AddMember takes its content over.
Value Location(const std::string& uri, Value range, JsonAllocator& a) {
    Value v(rapidjson::kObjectType);
    v.AddMember("uri", Str(uri, a), a);
    v.AddMember("range", range, a);
    return v;
}

// The first call whose written name holds the offset, or null. Calls with an empty name span are
// passed over, as there is no text a cursor could be on.
const IndexedCall* CallNamed(const TextIndex& x, std::size_t offset) {
    for (const IndexedCall& c : x.calls) {
        if (c.name_span.Holds(offset) && c.name_span.end > c.name_span.begin) return &c;
    }
    return nullptr;
}

const IndexedName* NameAt(const TextIndex& x, std::size_t offset) {
    for (const IndexedName& n : x.names) {
        if (n.span.Holds(offset)) return &n;
    }
    return nullptr;
}

// An include with an empty name span can never match, so hovering a directive that lacks its name
// gives nothing.
const IndexedInclude* IncludeNamed(const TextIndex& x, std::size_t offset) {
    for (const IndexedInclude& i : x.includes) {
        if (i.name_span.end > i.name_span.begin && i.name_span.Holds(offset)) return &i;
    }
    return nullptr;
}

// The innermost call whose brackets hold `offset`.
const IndexedCall* CallAround(const TextIndex& x, std::size_t offset) {
    const IndexedCall* best = nullptr;
    for (const IndexedCall& c : x.calls) {
        // Arguments that start exactly where the name ends leave no room for an opening bracket
        // between the two, so such a call has no brackets to be inside of. For `foo(a)` at 0 the
        // name ends at 3 and the arguments begin at 4, which passes.
        if (c.args.end < c.args.begin || c.name_span.end == c.args.begin) continue;
        // Both ends count, so a cursor right after the opening bracket or right before the closing
        // one is still inside.
        if (offset >= c.args.begin && offset <= c.args.end) {
            // Of nested calls that all hold the offset, the one whose arguments begin last is the
            // innermost.
            if (!best || c.args.begin > best->args.begin) best = &c;
        }
    }
    return best;
}

// 0-based index of the value the offset is in, found by counting the call's commas strictly before
// it. With commas at 5 and 9, offset 9 (just before the second comma) gives 1 and offset 10 gives
// 2.
int ValueIndex(const IndexedCall& call, std::size_t offset) {
    int n = 0;
    for (uint32_t comma : call.commas) {
        if (comma < offset) ++n;
    }
    return n;
}

std::string LineNote(Workspace& ws, const std::string& key, Span span) {
    FileView* f = ws.File(key);
    const uint32_t line = f ? f->positions->PositionOf(span.begin).line + 1 : 0;
    return "`" + key + "`, line " + std::to_string(line);
}

// Rebuilt from the indexed fields and not cut from the script, so spacing may differ from what the
// script has.
std::string ConstantText(const IndexedConstant& c) {
    return "$" + c.name + "(" + TypeLetters(c.type) + ", " + c.value + ")";
}

// An entry for exactly `name.member` wins wherever it stands in the list; the plain `name` entry
// is only the fallback, so it is returned after the whole list was seen. With `pos` and `pos.x`
// set, member `x` finds `pos.x` and member `y` finds `pos`.
const SettingVariable* Setting(const Settings& s, const std::string& name,
                               const std::string& member) {
    const SettingVariable* base = nullptr;
    for (const SettingVariable& v : s.variables) {
        if (!member.empty() && v.name == name + "." + member) return &v;
        if (v.name == name) base = &v;
    }
    return base;
}

// Turns `out` into a hover result. `range` is moved in, so the caller must not use it afterwards.
void Markdown(const std::string& text, Value range, Value* out, JsonAllocator& a) {
    out->SetObject();
    Value contents(rapidjson::kObjectType);
    contents.AddMember("kind", "markdown", a);
    contents.AddMember("value", Str(text, a), a);
    out->AddMember("contents", contents, a);
    out->AddMember("range", range, a);
}

// The hover sentence for an include. An empty key from ResolveInclude means no file name could be
// worked out, and the text then depends on how the name was written; a key without a file behind
// it is reported with the place that was looked at.
std::string IncludeTarget(Workspace& ws, const std::string& from, const IndexedInclude& inc,
                          const Known& known, bool* exists) {
    std::string name;
    const std::string key = ws.ResolveInclude(from, inc, known, &name);
    *exists = false;
    if (key.empty()) {
        if (inc.form == IndexedInclude::NameForm::kConstant)
            return "the include name: constant `" + inc.name + "` is not a known string";
        if (inc.form == IndexedInclude::NameForm::kVariable)
            return "the include name: variable `%" + inc.name + "` is not set in the settings";
        return "no file to include";
    }
    *exists = ws.File(key) != nullptr;
    // Not every key need have a path on disk; where this is empty the messages show the key
    // itself.
    const std::string path = ws.DiskPathOfKey(key);
    if (!*exists)
        return "no file `" + name + "` exists (looked for `" + (path.empty() ? key : path) + "`)";
    return "includes `" + (path.empty() ? key : path) + "`";
}

}  // namespace

Value RangeOf(TextPosition begin, TextPosition end, JsonAllocator& a) {
    Value r(rapidjson::kObjectType);
    r.AddMember("start", PositionValue(begin, a), a);
    r.AddMember("end", PositionValue(end, a), a);
    return r;
}

// Turns the byte offsets of `span` into protocol positions through the position table of `file`,
// so the span must come from that same file's text.
Value RangeOf(const FileView& file, Span span, JsonAllocator& a) {
    return RangeOf(file.positions->PositionOf(span.begin), file.positions->PositionOf(span.end), a);
}

// Tries the call names, then constants and variables in use, then include names, and last the
// names being declared or defined in this file. The first match answers; with no match `out` stays
// null.
void Hover(Workspace& ws, FileView* file, std::size_t offset, Value* out, JsonAllocator& a) {
    out->SetNull();
    const TextIndex& x = file->index;
    // Copied so that the view can be looked up again by key once KnownAt and LineNote have gone
    // through the workspace; the ranges below are built from that fresh lookup.
    const std::string key = file->key;
    if (const IndexedCall* call = CallNamed(x, offset)) {
        // Taken at the start of the name and not at the cursor, so each letter of the name gives
        // the same answer.
        const Known known = ws.KnownAt(key, call->name_span.begin);
        const KnownDeclaration* d = known.FindDeclaration(call->name);
        std::string text = d ? "```cbl\n" + d->declaration->written + "\n```\n\nDeclared in " +
                                   LineNote(ws, d->key, d->declaration->name_span)
                             : "`" + call->name + "`: no declaration of this keyword is known here";
        file = ws.File(key);
        return Markdown(text, RangeOf(*file, call->name_span, a), out, a);
    }
    if (const IndexedName* name = NameAt(x, offset)) {
        std::string text;
        if (name->kind == IndexedName::Kind::kVariable) {
            // Variables come from the settings and not from scripts, so no walk over the includes
            // is needed for them.
            const SettingVariable* v = Setting(ws.settings, name->name, name->member);
            text =
                "`%" + name->name + (name->member.empty() ? "" : "." + name->member) + "`: " +
                (v ? std::string(TypeName(v->type)) + " = " + v->shown : "not set in the settings");
        } else {
            const Known known = ws.KnownAt(key, name->span.begin);
            const KnownConstant* c = known.FindConstant(name->name);
            text = c ? "```cbl\n" + ConstantText(*c->constant) + "\n```\n\nDefined in " +
                           LineNote(ws, c->key, c->constant->name_span)
                     : "`" + name->name + "`: no constant of this name is known here";
        }
        file = ws.File(key);
        return Markdown(text, RangeOf(*file, name->span, a), out, a);
    }
    if (const IndexedInclude* inc = IncludeNamed(x, offset)) {
        // The include's name may itself be a constant, so what is known just before the directive
        // is needed to resolve it.
        const Known known = ws.KnownAt(key, inc->whole.begin);
        bool exists = false;
        const std::string text = IncludeTarget(ws, key, *inc, known, &exists);
        file = ws.File(key);
        return Markdown(text, RangeOf(*file, inc->name_span, a), out, a);
    }
    // Here the cursor is on the declaration itself: its text comes straight from this file's
    // index, without KnownAt and without a note on where it was declared.
    for (const IndexedDeclaration& d : x.declarations) {
        if (d.name_span.Holds(offset)) {
            return Markdown("```cbl\n" + d.written + "\n```", RangeOf(*file, d.name_span, a), out,
                            a);
        }
    }
    for (const IndexedConstant& c : x.constants) {
        if (c.name_span.Holds(offset)) {
            return Markdown("```cbl\n" + ConstantText(c) + "\n```", RangeOf(*file, c.name_span, a),
                            out, a);
        }
    }
}

// Uses the same lookups in the same order as Hover, but only for names that refer to something
// elsewhere; on a declaration's own name the result stays null.
void Definition(Workspace& ws, FileView* file, std::size_t offset, Value* out, JsonAllocator& a) {
    out->SetNull();
    const TextIndex& x = file->index;
    const std::string key = file->key;
    // Leaves `out` null when the target file cannot be had or has no URI, since a location needs
    // both.
    auto place = [&](const std::string& at, Span span) {
        FileView* target = ws.File(at);
        const std::string uri = ws.UriOfKey(at);
        if (!target || uri.empty()) return;
        *out = Location(uri, RangeOf(*target, span, a), a);
    };
    if (const IndexedCall* call = CallNamed(x, offset)) {
        const Known known = ws.KnownAt(key, call->name_span.begin);
        if (const KnownDeclaration* d = known.FindDeclaration(call->name)) {
            place(d->key, d->declaration->name_span);
        }
        return;
    }
    if (const IndexedName* name = NameAt(x, offset)) {
        // A variable is set in the settings, so there is no script position to go to.
        if (name->kind != IndexedName::Kind::kConstant) return;
        const Known known = ws.KnownAt(key, name->span.begin);
        if (const KnownConstant* c = known.FindConstant(name->name)) {
            place(c->key, c->constant->name_span);
        }
        return;
    }
    if (const IndexedInclude* inc = IncludeNamed(x, offset)) {
        const Known known = ws.KnownAt(key, inc->whole.begin);
        const std::string target = ws.ResolveInclude(key, *inc, known);
        if (!target.empty() && ws.File(target)) place(target, Span{0, 0});
    }
}

namespace {

// The cast is needed because isalnum is undefined for negative values, which bytes above 0x7F are
// where char is signed.
bool IsWordByte(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Appends one completion item; an empty `detail` is left out of the object and not sent as an
// empty string.
void AddItem(Value* items, const std::string& label, int kind, const std::string& detail,
             JsonAllocator& a) {
    Value item(rapidjson::kObjectType);
    item.AddMember("label", Str(label, a), a);
    item.AddMember("kind", kind, a);
    if (!detail.empty()) item.AddMember("detail", Str(detail, a), a);
    items->PushBack(item, a);
}

// Protocol completion kinds.
constexpr int kKindFunction = 3;
constexpr int kKindVariable = 6;
constexpr int kKindKeyword = 14;
constexpr int kKindConstant = 21;
constexpr int kKindTypeParameter = 25;

ValueType SettingType(const SettingVariable& v) {
    return v.type;
}

}  // namespace

// Picks one context and returns from it, so suggestions of different kinds of place never mix:
// after `!` the directives, inside a declaration the type letters, inside a call's brackets values
// of the wanted type, and elsewhere the declared keywords. An empty array means nothing fits.
void Completion(Workspace& ws, FileView* file, std::size_t offset, Value* out, JsonAllocator& a) {
    out->SetArray();
    const std::string& text = file->text;
    if (InCommentOrString(text, offset)) return;
    // Walks back to the start of the word being typed, so that the character before it decides the
    // context. In `!incl` with the cursor at 5, `word` becomes 1 and `before` is `!`.
    std::size_t word = offset;
    while (word > 0 && IsWordByte(text[word - 1])) --word;
    const char before = word > 0 ? text[word - 1] : '\0';
    const std::string key = file->key;

    if (before == '!') {
        for (const char* d : {"include", "include_if_int", "include_if_float"}) {
            AddItem(out, d, kKindKeyword, "directive", a);
        }
        return;
    }
    // Inside a declaration's brackets: the type letters.
    for (const IndexedDeclaration& d : file->index.declarations) {
        // The cursor must be past the name. At the very end of the declaration it counts as inside
        // only if the last character is not `)`, that is, while the bracket is still open.
        if (offset > d.name_span.end && offset <= d.whole.end &&
            (offset < d.whole.end || text[d.whole.end - 1] != ')')) {
            for (const char* t : {"i", "n", "f", "s", "v3", "v4"}) {
                AddItem(out, t, kKindTypeParameter, "type", a);
            }
            return;
        }
    }
    const TextIndex& x = file->index;
    if (const IndexedCall* call = CallAround(x, offset)) {
        if (!call->closed || offset <= call->args.end) {
            const Known known = ws.KnownAt(key, call->name_span.begin);
            const KnownDeclaration* d = known.FindDeclaration(call->name);
            const int v = ValueIndex(*call, offset);
            // Without a declaration, or past its last declared value, the wanted type is unknown,
            // so the list stays empty and does not fall back to keywords.
            if (!d || v >= int(d->declaration->types.size())) return;
            const ValueType want = d->declaration->types[v];
            // Holds constants under their bare name and variables with a leading `%`, so a
            // constant and a variable of the same name do not hide each other.
            std::set<std::string> seen;
            // After a typed `%` only a variable can follow, so constants are skipped.
            if (before != '%') {
                // Walked from the back, so of several constants of the wanted type with one name,
                // the last in the list is offered.
                for (auto it = known.constants.rbegin(); it != known.constants.rend(); ++it) {
                    const IndexedConstant& c = *it->constant;
                    if (c.type != want || !seen.insert(c.name).second) continue;
                    AddItem(out, c.name, kKindConstant, ConstantText(c), a);
                }
            }
            for (const SettingVariable& s : ws.settings.variables) {
                if (SettingType(s) != want) continue;
                // Settings for single members, such as `pos.x` and `pos.y`, are offered once as
                // `pos`. Without a dot, find gives npos and the whole name is kept.
                const std::string name = s.name.substr(0, s.name.find('.'));
                if (!seen.insert("%" + name).second) continue;
                // A `%` already typed is left out of the label; otherwise accepting the item would
                // double it.
                AddItem(out, before == '%' ? name : "%" + name, kKindVariable,
                        std::string(TypeName(s.type)) + " = " + s.shown, a);
            }
            return;
        }
    }
    // Outside a call's brackets these characters start a constant or variable name, so keywords
    // would not fit after them.
    if (before == '$' || before == '%') return;
    // Asked at the start of the word, so the answer does not depend on how much of it has been
    // typed.
    const Known known = ws.KnownAt(key, uint32_t(word));
    std::set<std::string> seen;
    for (auto it = known.declarations.rbegin(); it != known.declarations.rend(); ++it) {
        const IndexedDeclaration& d = *it->declaration;
        // The walk runs backwards, so a keyword declared more than once appears once, with its
        // last declaration.
        if (!seen.insert(d.name).second) continue;
        AddItem(out, d.name, kKindFunction, d.written, a);
    }
}

// Describes the innermost call around the cursor from its declaration. The label is put together
// slot by slot while the place of each slot in it is noted, so the editor can highlight the active
// one.
void SignatureHelp(Workspace& ws, FileView* file, std::size_t offset, Value* out,
                   JsonAllocator& a) {
    out->SetNull();
    if (InCommentOrString(file->text, offset)) return;
    const IndexedCall* call = CallAround(file->index, offset);
    if (!call) return;
    const std::string key = file->key;
    const Known known = ws.KnownAt(key, call->name_span.begin);
    const KnownDeclaration* d = known.FindDeclaration(call->name);
    if (!d) return;
    std::string label = d->declaration->name + "(";
    Value params(rapidjson::kArrayType);
    for (std::size_t i = 0; i < d->declaration->slots.size(); ++i) {
        if (i) label += ", ";
        // Start and end of the slot within the label, end exclusive. For `move` with slots `i` and
        // `f` the label is `move(i, f)` and the pairs are [5, 6] and [8, 9]. The separator is
        // added before the start is taken, so it is never highlighted.
        Value range(rapidjson::kArrayType);
        range.PushBack(unsigned(label.size()), a);
        label += d->declaration->slots[i];
        range.PushBack(unsigned(label.size()), a);
        Value p(rapidjson::kObjectType);
        p.AddMember("label", range, a);
        params.PushBack(p, a);
    }
    label += ")";
    Value sig(rapidjson::kObjectType);
    sig.AddMember("label", Str(label, a), a);
    Value doc(rapidjson::kObjectType);
    doc.AddMember("kind", "markdown", a);
    doc.AddMember("value",
                  Str("```cbl\n" + d->declaration->written + "\n```\n\nDeclared in " +
                          LineNote(ws, d->key, d->declaration->name_span),
                      a),
                  a);
    sig.AddMember("documentation", doc, a);
    sig.AddMember("parameters", params, a);
    Value sigs(rapidjson::kArrayType);
    sigs.PushBack(sig, a);
    out->SetObject();
    out->AddMember("signatures", sigs, a);
    // Only one signature is sent, so the active one is the first.
    out->AddMember("activeSignature", 0, a);
    out->AddMember("activeParameter", ValueIndex(*call, offset), a);
}

// Builds the outline as a tree of calls in two passes: the first sorts indexes into child lists
// and roots, the second builds the JSON values from the last call to the first and moves each into
// its parent.
void DocumentSymbols(FileView* file, Value* out, JsonAllocator& a) {
    out->SetArray();
    const TextIndex& x = file->index;
    // Children are gathered bottom-up: a call's index is always above its
    // parent's, so walking backwards finishes every child list first.
    std::vector<Value> symbols(x.calls.size());
    std::vector<std::vector<std::size_t>> children(x.calls.size());
    std::vector<std::size_t> roots;
    // Indexes are added in rising order, so siblings and roots keep the order of the index even
    // though the values are built backwards.
    for (std::size_t i = 0; i < x.calls.size(); ++i) {
        if (x.calls[i].parent >= 0) {
            children[std::size_t(x.calls[i].parent)].push_back(i);
        } else {
            roots.push_back(i);
        }
    }
    // The decrement happens in the test, so the body sees size - 1 down to 0; with no calls it is
    // not entered, and the unsigned counter is not used after wrapping.
    for (std::size_t n = x.calls.size(); n-- > 0;) {
        const IndexedCall& c = x.calls[n];
        Value s(rapidjson::kObjectType);
        const std::string written =
            file->text.substr(c.name_span.begin, c.name_span.end - c.name_span.begin);
        // The name is shown as the script spells it; the indexed name stands in when the span is
        // empty, because the protocol wants a symbol name that is not empty.
        s.AddMember("name", Str(written.empty() ? c.name : written, a), a);
        std::string detail = file->text.substr(c.args.begin, c.args.end - c.args.begin);
        if (detail.size() > 80) {
            // 77 bytes and three dots make 80. The cut moves back while it stands on a UTF-8
            // continuation byte, so no character is split: with a three-byte character at 75 to
            // 77, `cut` goes from 77 to 75.
            std::size_t cut = 77;
            while (cut > 0 && (static_cast<unsigned char>(detail[cut]) & 0xC0) == 0x80) --cut;
            detail = detail.substr(0, cut) + "...";
        }
        // Arguments may run over several lines, but the detail is shown on one.
        for (char& ch : detail) {
            if (ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
        }
        s.AddMember("detail", Str(detail, a), a);
        // The protocol's symbol kind for a function; symbol kinds are numbered apart from the
        // completion kinds above.
        s.AddMember("kind", 12, a);
        s.AddMember("range", RangeOf(*file, c.whole, a), a);
        s.AddMember("selectionRange", RangeOf(*file, c.name_span, a), a);
        Value kids(rapidjson::kArrayType);
        // PushBack moves the child and leaves a null in `symbols`. That is fine because a call has
        // one parent and so is moved once.
        for (std::size_t k : children[n]) kids.PushBack(symbols[k], a);
        s.AddMember("children", kids, a);
        symbols[n] = std::move(s);
    }
    // Must come last: by now each root holds its finished children.
    for (std::size_t r : roots) out->PushBack(symbols[r], a);
}
