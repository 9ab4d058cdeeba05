// Bytes as files hold them, for tests of the character column: ASCII
// words, pairs and triples of each of the encodings (Shift_JIS, EUC-JP with
// its kana and JIS X 0212, UTF-8 of two to four bytes), and now and then a
// stray byte, from `seed`.
#pragma once

#include <cstddef>
#include <random>
#include <vector>

inline std::vector<unsigned char> mixed_bytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    const auto in = [&random](int low, int high) {
        return static_cast<unsigned char>(std::uniform_int_distribution<int>(low, high)(random));
    };
    std::vector<unsigned char> bytes;
    while (bytes.size() < size) {
        switch (in(0, 7)) {
            case 0:
                bytes.insert(bytes.end(), {in('a', 'z'), in('a', 'z'), ' '});
                break;
            case 1:
                bytes.insert(bytes.end(), {in(0x81, 0x9f), in(0x40, 0xfc)});
                break;
            case 2:
                bytes.insert(bytes.end(), {in(0xa1, 0xfe), in(0xa1, 0xfe)});
                break;
            case 3:
                bytes.insert(bytes.end(), {0x8e, in(0xa1, 0xdf)});
                break;
            case 4:
                bytes.insert(bytes.end(), {0x8f, in(0xa1, 0xfe), in(0xa1, 0xfe)});
                break;
            case 5:
                bytes.insert(bytes.end(), {in(0xe3, 0xe9), in(0x80, 0xbf), in(0x80, 0xbf)});
                break;
            case 6:
                bytes.insert(bytes.end(),
                             {in(0xf0, 0xf4), in(0x80, 0xbf), in(0x80, 0xbf), in(0x80, 0xbf)});
                break;
            default:
                bytes.push_back(in(0, 255));
                break;
        }
    }
    bytes.resize(size);
    return bytes;
}
