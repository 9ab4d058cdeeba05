// Bytes for tests: `size` of them from a generator seeded with `seed`, the
// same bytes on every run.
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
