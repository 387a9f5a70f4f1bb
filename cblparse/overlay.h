// overlay.h - script texts held in memory under file names, handed to a parse
// (CBLPARSE_PARSE_OPTIONS::overlay in cblparse.h) so that it reads them in
// place of the files: an editor's unsaved documents, a test's scripts.
//
// Contract:
// - Each overlay is an object of its own; a parse reads only the overlay it is
//   handed, and only while it runs. The parse borrows it: the caller keeps it
//   alive and unchanged until the parse returns.
// - A parse asks the overlay first for its file and for every file it
//   includes; a name found there is read from the overlay (with the same
//   bounds as a file), any other name from the file system as usual. An
//   overlaid file's includes resolve in its name's own folder.
// - Names: '\' and '/' are both separators, runs of them count as one, "."
//   and ".." are resolved, a trailing separator is dropped; a leading
//   separator or drive ("C:") is kept as the name's root. Case counts. An
//   empty name, one with a NUL, one that climbs above its root and one that
//   names no file ("", ".", "a/..", "/") are refused.
// - Texts are UTF-16 and copied in. A U+0000 is held as U+FFFD, as a loaded
//   file's is: a script never ends early at a NUL.
// - A sealed overlay answers for every name: a parse handed one reads no
//   file from the file system at all, and a name the overlay does not hold
//   reads as a file that cannot be read. (A server that must read nothing
//   but what it put there seals its overlay.)
// - Every call is noexcept; one that cannot get memory returns false and
//   leaves the overlay as it was. One thread at a time.
#pragma once

#include <cstddef>
#include <string_view>

#include "cblparse/wchar16.h"

class CBLPARSE_OVERLAY {
public:
    CBLPARSE_OVERLAY() noexcept = default;
    ~CBLPARSE_OVERLAY();
    CBLPARSE_OVERLAY(CBLPARSE_OVERLAY&& other) noexcept;
    CBLPARSE_OVERLAY& operator=(CBLPARSE_OVERLAY&& other) noexcept;
    CBLPARSE_OVERLAY(const CBLPARSE_OVERLAY&) = delete;
    CBLPARSE_OVERLAY& operator=(const CBLPARSE_OVERLAY&) = delete;

    // Holds a copy of `length` UTF-16 units under `name`, in place of any text
    // of that name. False for a refused name or when memory runs out.
    bool Put(std::string_view name, const wchar16* text, std::size_t length) noexcept;
    // The same from UTF-8 bytes: a leading byte-order mark is dropped, and
    // every byte that does not begin a valid sequence becomes U+FFFD.
    bool PutUtf8(std::string_view name, const char* bytes, std::size_t size) noexcept;
    // Forgets the text of `name`; false when there was none.
    bool Remove(std::string_view name) noexcept;
    // Forgets every text.
    void Clear() noexcept;

    // The text held under `name`: `*text` (never null, not NUL-terminated)
    // and `*length` units, valid until that name's text is put or removed
    // again or the overlay is cleared or destroyed. False when none is held.
    bool Find(std::string_view name, const wchar16** text, std::size_t* length) const noexcept;
    // How many texts are held.
    std::size_t Count() const noexcept;

    // Seals the overlay (or opens it again): see the contract.
    void Seal(bool sealed = true) noexcept { sealed_ = sealed; }
    bool Sealed() const noexcept { return sealed_; }

private:
    struct Files;
    Files* files_ = nullptr;  // made on the first Put
    bool sealed_ = false;
};
