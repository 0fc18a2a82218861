// The studio's checks on requests and paths.
#include "studio/studio_access.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

// Each of the 16 bytes becomes two digits, leading zero included, hence a fixed 32 characters. A
// short read counts as failure, and the empty result is one that studioTokenMatches refuses.
std::string studioNewToken() {
    unsigned char bytes[16];
    std::ifstream in("/dev/urandom", std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes)) return {};
    std::string out;
    char hex[3];
    for (unsigned char b : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        out += hex;
    }
    return out;
}

bool studioTokenMatches(std::string_view given, std::string_view token) {
    if (token.empty() || given.size() != token.size()) return false;
    unsigned char diff = 0;
    // Differing bits pile up in diff with no early exit; only the length test above returns early.
    for (size_t i = 0; i < token.size(); i++) diff |= static_cast<unsigned char>(given[i] ^ token[i]);
    return diff == 0;
}

bool studioHostAllowed(std::string_view host, int port) {
    const std::string p = ":" + std::to_string(port);
    // The match is exact and the port is required: with port 8080, "localhost:8080" passes and
    // "localhost" alone does not.
    return host == "127.0.0.1" + p || host == "localhost" + p;
}

bool studioSourcePath(const std::string& srcDir, const std::string& relative, std::string& path, std::string& error) {
    // Set first so that every early return carries it; only success clears it and writes path.
    error = relative + ": not a file of the source folder";
    if (relative.empty() || relative.size() > 4096 || relative.find('\0') != std::string::npos ||
        relative.front() == '/' || relative.find('\\') != std::string::npos)
        return false;
    // A trailing slash, as in "a/", shows up as an empty last part.
    for (const fs::path& part : fs::path(relative))
        if (part == "." || part == ".." || part.empty()) return false;
    std::error_code ec;
    // The root is resolved too, or a source folder reached through a link would not be a prefix of
    // its own files.
    fs::path root = fs::canonical(srcDir, ec);
    if (ec) return false;
    fs::path file = fs::canonical(root / relative, ec);
    if (ec || !fs::is_regular_file(file, ec)) return false;
    // Inside the folder once links are followed: the folder's parts are a prefix of the file's.
    auto r = root.begin(), f = file.begin();
    // Whole parts are compared, so /a/src2 is not taken to lie inside /a/src as a plain string
    // prefix would have it.
    for (; r != root.end(); ++r, ++f)
        if (f == file.end() || *r != *f) return false;
    path = file.string();
    error.clear();
    return true;
}
