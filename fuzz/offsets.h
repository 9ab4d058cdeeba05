// The offset of a listing's first byte, as a fuzz input chooses it: seven
// digits; up to `below` under a power of ten from 10^7 to 10^19, so that the
// offsets gain a digit within the listing; any file offset; or any at all.
// The last of `count` bytes' offsets must be a number too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace fuzz {

inline std::uint64_t power_of_ten(unsigned exponent) {
    std::uint64_t value = 1;
    while (exponent-- > 0) {
        value *= 10;
    }
    return value;
}

inline std::uint64_t choose_offset(unsigned char mode, std::uint64_t raw, std::size_t count,
                                   std::uint64_t below) {
    constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t offset = 0;
    switch (mode % 4) {
        case 0:
            offset = raw % 10'000'000;
            break;
        case 1:
            offset = power_of_ten(7 + (mode / 4) % 13) - raw % below;
            break;
        case 2:
            offset = raw & static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
            break;
        default:
            offset = raw;
            break;
    }
    if (count > 0 && offset > u64_max - (count - 1)) {
        offset = u64_max - (count - 1);
    }
    return offset;
}

}  // namespace fuzz
