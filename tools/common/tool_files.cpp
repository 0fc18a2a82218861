// Plain file reading and writing for the tools.
#include "tool_files.h"

#include <cstdio>
#include <fstream>
#include <iterator>

// Moves whole files between disk and memory in binary mode, so line ends pass unchanged; the text
// functions differ from the byte ones only in their container, and failures come back as false.
bool toolReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

bool toolReadText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

bool toolWriteFile(const std::string& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes the buffered bytes, so a full disk shows in the stream state returned below.
    // A failed open also ends up there.
    out.close();
    return bool(out);
}

bool toolWriteText(const std::string& path, const std::string& text) {
    return toolWriteFile(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

int toolFail(const char* tool, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", tool, message.c_str());
    return 1;
}
