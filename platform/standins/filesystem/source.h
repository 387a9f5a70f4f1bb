// source.h - one place files are found: a folder, an archive, or the
// in-memory file set.
//
// A source knows its root twice: as given (for root_path and tracing) and
// normalised (for comparing names, see path_names.h). Names handed to has()
// and read() are relative, normalised and cleaned (fs_names::clean_relative).
// The source list owns its sources; a source never reads outside its root.
#pragma once

#include <memory>
#include <string>

#include "platform/standins/filesystem/file_bytes.h"
#include "support/wide_char.h"

namespace fs_src {

class Source {
public:
    Source(std::string given, int flags);
    virtual ~Source() = default;
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    const std::string& given() const { return given_; }
    const std::string& root() const { return root_; }
    int flags() const { return flags_; }

    virtual bool has(const std::string& relative) const = 0;
    virtual ReadResult read(const std::string& relative, FileBytes& out) const = 0;
    // The file's text (decode.h), set only with kOk, and null even then when
    // memory ran out for it. By default the bytes are read whole and decoded;
    // a source whose files can be decoded as they are read does that instead.
    virtual ReadResult read_text(const std::string& relative, wchar16** text) const;

private:
    std::string given_;
    std::string root_;
    int flags_;
};

// A folder on disk, looked up on every call: it may appear after it was added.
std::unique_ptr<Source> make_folder_source(const std::string& given, int flags);

enum class ArchiveOpen { kOk, kMissing, kUnreadable };
// A zip archive (".pak", ".mpak"), opened and indexed once. Null unless kOk;
// `why` gets the reason of an unreadable archive.
std::unique_ptr<Source> make_zip_source(const std::string& given, int flags, ArchiveOpen* status,
                                        std::string* why);

}  // namespace fs_src
