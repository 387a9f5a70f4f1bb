// fake_parse.h - a parse played by hand for the syntax layer's tests:
// parser objects (holding no text) stand for the files, marked-up texts
// (syntax_fixture.h) give each file's text and construct events, and the
// events go to a real observer.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "parser/script_parser.h"
#include "tests/syntax/syntax_fixture.h"

namespace syntax_test {

// A parse played by hand: files are entered with a marked-up text, whose
// events play up to its next pause or to the end.
class FakeParse {
public:
    CBLParse& File(const char* name, CBLParse* parent = nullptr) {
        auto* p = new CBLParse(nullptr, false, nullptr);  // holds no text
        std::strcpy(p->file_name, name);
        p->parent = parent;
        parsers_.emplace_back(p);
        return *p;
    }
    void Enter(CBLParse& p, const char* annotated, bool taken = true) {
        Script& s = scripts_[&p];
        s.a = Unannotate(annotated);
        p.taken = taken;
        observer_.EnterFile(p, s.a.text.data(), uint32_t(s.a.text.size()), taken);
        Play(p);
    }
    // Plays the events of `p` up to its next pause (or its end).
    void Play(CBLParse& p) {
        Script& s = scripts_[&p];
        const std::size_t stop =
            s.pause < s.a.pauses.size() ? s.a.pauses[s.pause++] : s.a.events.size();
        for (; s.next < stop; ++s.next) {
            const Event& e = s.a.events[s.next];
            if (e.open) {
                observer_.Open(p, e.kind, e.type, e.pos);
            } else {
                observer_.Close(p, e.pos);
            }
        }
    }
    void Leave(CBLParse& p) {
        Play(p);
        observer_.LeaveFile(p);
    }
    void Report(CBLParse& p, uint32_t pos, const char* message,
                CBLPARSE_SEVERITY severity = CBLPARSE_SEVERITY::ERROR) {
        p.pos = pos;
        observer_.Report(p, severity, message);
    }
    CBLPARSE_ANALYSIS Finish() { return observer_.Finish(); }
    CBLPARSE_SYNTAX_OBSERVER& observer() { return observer_; }

private:
    struct Script {
        Annotated a;
        std::size_t next = 0;
        std::size_t pause = 0;
    };
    CBLPARSE_SYNTAX_OBSERVER observer_;
    std::vector<std::unique_ptr<CBLParse>> parsers_;
    std::map<const CBLParse*, Script> scripts_;
};

}  // namespace syntax_test
