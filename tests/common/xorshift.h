// xorshift.h - the small seeded generator of the tests and fuzz targets that
// draw their cases themselves (xorshift64).
//
// Contract: the same seed gives the same numbers, on every machine; Next(n)
// is below n (0 for n == 0). The seed's lowest bit is set, so that the state
// is never zero. No test framework here: fuzz targets use it too.
#pragma once

#include <cstdint>

namespace xorshift {

class Xorshift64 {
public:
    explicit Xorshift64(uint64_t seed) : state_(seed | 1) {}
    uint32_t Next(uint32_t bound) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return bound ? uint32_t(state_ % bound) : 0;
    }

private:
    uint64_t state_;
};

}  // namespace xorshift
