// folder_source.cpp - a folder on disk as a source, and what every source
// shares.
#include "platform/standins/filesystem/path_names.h"
#include "platform/standins/filesystem/source.h"
#include "platform/standins/filesystem/streamed_text.h"

namespace fs_src {

// root_ is built from given_ because the parameter has been moved from by then; given_ must stay
// declared before root_.
Source::Source(std::string given, int flags)
    : given_(std::move(given)), root_(fs_names::normalise(given_)), flags_(flags) {}

// The default for a source without its own streaming: read fills bytes before decode_whole runs,
// and the holder frees an owned block on return.
ReadResult Source::read_text(const std::string& relative, wchar16** text) const {
    FileBytes bytes;
    return decode_whole(read(relative, bytes), bytes, text);
}

namespace {

class FolderSource final : public Source {
public:
    using Source::Source;

    bool has(const std::string& relative) const override { return is_disk_file(path(relative)); }
    ReadResult read(const std::string& relative, FileBytes& out) const override {
        return read_disk_file(path(relative), out);
    }
    ReadResult read_text(const std::string& relative, wchar16** text) const override {
        return load_disk_text(path(relative), text);
    }

private:
    // The normalised root already uses '/', which every supported disk takes.
    std::string path(const std::string& relative) const {
        // Joining an empty root would give "/a.txt", an absolute path.
        if (root().empty()) return relative;
        // A root of "/" gives "/a.txt", while "data" falls through to "data/a.txt".
        if (root().back() == '/') return root() + relative;
        return root() + "/" + relative;
    }
};

}  // namespace

// The disk is not checked here, so a folder created later is still found.
std::unique_ptr<Source> make_folder_source(const std::string& given, int flags) {
    return std::make_unique<FolderSource>(given, flags);
}

}  // namespace fs_src
