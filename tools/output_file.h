// output_file.h - the file `cblparse -o` writes: replaced whole, or not at all.
//
// Contract:
// - A regular file, or a name that does not exist yet, is written under a
//   temporary name beside it ("NAME.part-PID") and renamed over NAME only once
//   every byte is written, flushed and closed. A failed write, a full disk, a
//   file-size limit or Ctrl-C leaves what NAME held before as it was.
// - Anything else that exists (a device, a FIFO, a terminal) cannot be replaced
//   and is written in place, as before.
// - While a temporary file is open, SIGINT, SIGTERM and SIGHUP remove it and
//   then end the process as the signal would have (POSIX). A write beyond the
//   file-size limit is a write error (SIGXFSZ is ignored), not a kill.
// - With `keep_permissions`, the file put in NAME's place gets the
//   permissions NAME had (a script rewritten in place stays as readable and
//   writable as it was); without, those a new file gets.
// - Messages are the tool's: "cannot open 'NAME': ..." and "cannot write
//   'NAME': ...", naming NAME, never the temporary file.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

class OutputFile {
public:
    OutputFile() = default;
    // Abandons an open file that was not committed: closes it and removes
    // the temporary name.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens NAME for writing; false with the message in `why`.
    bool Open(const std::string& name, std::string* why, bool keep_permissions = false);
    FILE* stream() const { return stream_; }
    // Flushes and closes the stream and puts the file in NAME's place; false
    // with the message in `why` (the temporary file is then removed).
    bool Commit(std::string* why);

private:
    void Abandon();

    FILE* stream_ = nullptr;
    // The stream's buffer (kOutputBufferBytes), alive as long as the stream.
    std::unique_ptr<char[]> buffer_;
    std::string name_;
    std::string temporary_;  // empty when written in place
    // The permissions NAME had, to give the file put in its place.
    std::filesystem::perms permissions_ = std::filesystem::perms::unknown;
};
