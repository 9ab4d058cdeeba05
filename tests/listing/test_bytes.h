// Bytes for tests, the same on every run: from a generator seeded with
// `seed`, or a pattern that steps by 37 from `seed` (every byte value
// within 256 bytes, no two neighbours alike).
#pragma once

#include <cstddef>
#include <random>
#include <vector>

inline std::vector<unsigned char> random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::vector<unsigned char> bytes(size);
    for (auto& b : bytes) {
        b = static_cast<unsigned char>(generator());
    }
    return bytes;
}

inline std::vector<unsigned char> pattern_bytes(std::size_t size, unsigned seed) {
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<unsigned char>(i * 37 + seed);
    }
    return bytes;
}
