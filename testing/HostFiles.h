#pragma once
// Whole files of the host, by host path: what a program left on disk, or what
// it is to read.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

inline std::string ReadHost(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes the file's folders when they are missing.
inline void WriteHost(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace
