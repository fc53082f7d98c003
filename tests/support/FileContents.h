#pragma once

#include "pyravin_core/containers/HeapBlock.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

/** The bytes of a block, as text. */
inline std::string bytesOf(const Pyravin::HeapBlock<unsigned char>& block)
{
    return block.size > 0
               ? std::string(reinterpret_cast<const char*>(block.data), static_cast<std::size_t>(block.size))
               : std::string();
}

/** The whole file as bytes; empty when it cannot be read. */
inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/** Replaces the file's content with the bytes. */
inline void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

/** The number of entries directly inside a folder. */
inline int countEntries(const std::string& folder)
{
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}
