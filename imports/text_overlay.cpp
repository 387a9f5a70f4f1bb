// text_overlay.cpp - CBLPARSE_OVERLAY: script texts by normalised name.
//
// The texts live in std containers; every allocation failure is caught here
// and turned into false, so no exception leaves the overlay.
#include <map>
#include <new>
#include <string>
#include <vector>

#include "cblparse/overlay.h"
#include "imports/overlay_name.h"
#include "support/unicode.h"

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// What a text is held as: a NUL would end the script where the parser reads it.
wchar16 HeldUnit(wchar16 unit) {
    return unit == 0 ? wchar16(kReplacementCharacter) : unit;
}

// The units of the UTF-8 `bytes`, without a leading byte-order mark.
void DecodeUtf8(const char* bytes, std::size_t size, std::vector<wchar16>* out) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    if (size >= 3 && in[0] == 0xEF && in[1] == 0xBB && in[2] == 0xBF) i = 3;
    out->reserve(size - i);
    while (i < size) {
        const char32_t cp = decode_utf8(in, size, i);
        if (cp >= 0x10000) {
            out->push_back(wchar16(high_surrogate_of(cp)));
            out->push_back(wchar16(low_surrogate_of(cp)));
        } else {
            out->push_back(HeldUnit(wchar16(cp)));
        }
    }
}

}  // namespace

bool NormalOverlayName(std::string_view name, std::string* out) noexcept {
    try {
        out->clear();
        if (name.empty() || name.find('\0') != std::string_view::npos) return false;
        std::size_t i = 0;
        if (name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':') {
            out->append(name.substr(0, 2));
            i = 2;
            if (i < name.size() && IsSeparator(name[i])) out->push_back('/');
        } else if (IsSeparator(name[0])) {
            // A leading pair stays a pair: a network name's root.
            out->push_back('/');
            if (name.size() >= 2 && IsSeparator(name[1])) out->push_back('/');
        }
        const std::size_t root = out->size();
        while (i <= name.size()) {
            std::size_t j = i;
            while (j < name.size() && !IsSeparator(name[j])) ++j;
            const std::string_view part = name.substr(i, j - i);
            if (part == "..") {
                if (out->size() == root) {
                    out->clear();
                    return false;  // climbs above its root
                }
                const std::size_t cut = out->rfind('/');
                out->erase(cut == std::string::npos || cut < root ? root : cut);
            } else if (!part.empty() && part != ".") {
                if (out->size() > root) out->push_back('/');
                out->append(part);
            }
            i = j + 1;
        }
        if (out->size() > root) return true;
        out->clear();
        return false;  // a root or nothing: no file
    } catch (...) {
        out->clear();
        return false;
    }
}

struct CBLPARSE_OVERLAY::Files {
    std::map<std::string, std::vector<wchar16>> texts;
};

CBLPARSE_OVERLAY::~CBLPARSE_OVERLAY() {
    delete files_;
}

CBLPARSE_OVERLAY::CBLPARSE_OVERLAY(CBLPARSE_OVERLAY&& other) noexcept
    : files_(other.files_), sealed_(other.sealed_) {
    other.files_ = nullptr;
}

CBLPARSE_OVERLAY& CBLPARSE_OVERLAY::operator=(CBLPARSE_OVERLAY&& other) noexcept {
    if (this != &other) {
        delete files_;
        files_ = other.files_;
        sealed_ = other.sealed_;
        other.files_ = nullptr;
    }
    return *this;
}

bool CBLPARSE_OVERLAY::Put(std::string_view name, const wchar16* text,
                           std::size_t length) noexcept {
    if (length && !text) return false;
    try {
        std::string key;
        if (!NormalOverlayName(name, &key)) return false;
        std::vector<wchar16> held(length);
        for (std::size_t i = 0; i < length; ++i) held[i] = HeldUnit(text[i]);
        // The old text of the name goes only once the new one is in.
        if (!files_) files_ = new Files;
        files_->texts.insert_or_assign(std::move(key), std::move(held));
        return true;
    } catch (...) {
        return false;
    }
}

bool CBLPARSE_OVERLAY::PutUtf8(std::string_view name, const char* bytes,
                               std::size_t size) noexcept {
    if (size && !bytes) return false;
    try {
        std::string key;
        if (!NormalOverlayName(name, &key)) return false;
        std::vector<wchar16> held;
        DecodeUtf8(bytes, size, &held);
        if (!files_) files_ = new Files;
        files_->texts.insert_or_assign(std::move(key), std::move(held));
        return true;
    } catch (...) {
        return false;
    }
}

bool CBLPARSE_OVERLAY::Remove(std::string_view name) noexcept {
    std::string key;
    if (!files_ || !NormalOverlayName(name, &key)) return false;
    return files_->texts.erase(key) > 0;
}

void CBLPARSE_OVERLAY::Clear() noexcept {
    if (files_) files_->texts.clear();
}

bool CBLPARSE_OVERLAY::Find(std::string_view name, const wchar16** text,
                            std::size_t* length) const noexcept {
    std::string key;
    if (!files_ || !NormalOverlayName(name, &key)) return false;
    const auto found = files_->texts.find(key);
    if (found == files_->texts.end()) return false;
    // An empty vector may have no storage; a caller still gets a pointer.
    static constexpr wchar16 kNoUnits[1] = {0};
    *text = found->second.empty() ? kNoUnits : found->second.data();
    *length = found->second.size();
    return true;
}

std::size_t CBLPARSE_OVERLAY::Count() const noexcept {
    return files_ ? files_->texts.size() : 0;
}
