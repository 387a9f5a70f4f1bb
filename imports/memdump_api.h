// memdump_api.h - what the parser imports from the crash-dump library
// (memdump.dll): the startup-problem collector behind g_StartupValidator.
//
// Contract: the parser calls GetGroup and hands its result unchanged to
// AddProblem in the same report. It frees the title right after GetGroup and the
// two texts right after AddProblem, so a collector keeps copies of what it needs.
#pragma once

#include <cstdint>

#include "support/string_base.h"

#if defined(_WIN32) && defined(HM_BUILDING_MEMDUMP)
#define HM_MEMDUMP_API __declspec(dllexport)
#elif defined(_WIN32)
#define HM_MEMDUMP_API __declspec(dllimport)
#else
#define HM_MEMDUMP_API
#endif

class IStartupValidator {
public:
    virtual uint32_t GetGroup(const string_base* title, int kind) = 0;
    virtual void AddProblem(uint32_t group, int severity, const char* location,
                            const char* problem) = 0;

protected:
    ~IStartupValidator() = default;
};

// The collector, or null when there is none. Read at every parser report.
extern HM_MEMDUMP_API IStartupValidator* g_StartupValidator;
