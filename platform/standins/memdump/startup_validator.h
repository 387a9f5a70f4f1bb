// startup_validator.h - the stand-in startup-problem collector.
//
// Keeps a copy of every problem it is given, grouped by title, and can list
// them. It owns its copies; it never writes a log or a dump.
//
// g_StartupValidator starts null and nothing in the launcher or the tools sets
// it, so their runs report problems only on the log. Tests install a
// collector, with `g_StartupValidator = &collector;` or through
// InstallStartupValidator(), and put the previous value back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imports/memdump_api.h"

class HM_MEMDUMP_API StartupValidator final : public IStartupValidator {
public:
    struct Problem {
        std::string group_title;
        int group_kind;
        int severity;
        std::string location;
        std::string text;
    };

    uint32_t GetGroup(const string_base* title, int kind) override;
    void AddProblem(uint32_t group, int severity, const char* location,
                    const char* problem) override;

    const std::vector<Problem>& problems() const { return problems_; }
    void clear();

private:
    struct Group {
        std::string title;
        int kind;
    };
    std::vector<Group> groups_;
    std::vector<Problem> problems_;
};

// Points g_StartupValidator at one process-wide collector (made on first call)
// and returns it.
HM_MEMDUMP_API StartupValidator* InstallStartupValidator();
