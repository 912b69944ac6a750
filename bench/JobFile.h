#pragma once
// The benchmarks' print job: PostScript-like text that compresses about as a
// real job does, the same bytes for the same seed.
#include <algorithm>
#include <fstream>
#include <random>
#include <string>

inline std::string WriteJobFile(const std::string& path, size_t size, unsigned seed)
{
    std::ofstream file(path, std::ios::binary);
    std::mt19937 random(seed);
    std::string block(1 << 16, ' ');
    for (size_t done = 0; done < size; done += block.size()) {
        for (char& c : block)
            c = "0123456789abcdef moveto lineto stroke\n"[random() % 39];
        file.write(block.data(), std::streamsize(std::min(block.size(), size - done)));
    }
    return path;
}
