// Whole files for tests: read, written, and the flattened messages the programs keep in them.
#pragma once

#include <Message.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace test_support {

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

// The flattened form of message, as a file holds it; empty when it cannot be flattened.
inline std::string Flattened(const BMessage& message)
{
    std::string data(static_cast<size_t>(message.FlattenedSize()), '\0');
    if (message.Flatten(data.data(), static_cast<ssize_t>(data.size())) != B_OK)
        data.clear();
    return data;
}

} // namespace test_support
