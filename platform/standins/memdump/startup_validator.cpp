// startup_validator.cpp - the exported collector pointer and the collector.
#include "platform/standins/memdump/startup_validator.h"

IStartupValidator* g_StartupValidator = nullptr;

namespace {
// Group values handed out are index + 1, so that 0 never names a group.
constexpr uint32_t kFirstGroup = 1;
// Kind recorded for a problem filed under a group value never handed out.
constexpr int kUnknownGroupKind = -1;

std::string CopyOf(const char* text) {
    return text ? std::string(text) : std::string();
}
}  // namespace

uint32_t StartupValidator::GetGroup(const string_base* title, int kind) {
    // The caller frees the title right after this call: compare and keep a copy.
    const std::string text = title ? std::string(title->c_str(), title->length) : std::string();
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        if (groups_[i].kind == kind && groups_[i].title == text) {
            return uint32_t(i) + kFirstGroup;
        }
    }
    groups_.push_back({text, kind});
    return uint32_t(groups_.size() - 1) + kFirstGroup;
}

void StartupValidator::AddProblem(uint32_t group, int severity, const char* location,
                                  const char* problem) {
    Problem p;
    if (group >= kFirstGroup && group - kFirstGroup < groups_.size()) {
        p.group_title = groups_[group - kFirstGroup].title;
        p.group_kind = groups_[group - kFirstGroup].kind;
    } else {
        p.group_kind = kUnknownGroupKind;
    }
    p.severity = severity;
    p.location = CopyOf(location);
    p.text = CopyOf(problem);
    problems_.push_back(std::move(p));
}

void StartupValidator::clear() {
    groups_.clear();
    problems_.clear();
}

StartupValidator* InstallStartupValidator() {
    // Lives until the process ends, like the library's own collector would.
    static StartupValidator collector;
    g_StartupValidator = &collector;
    return &collector;
}
