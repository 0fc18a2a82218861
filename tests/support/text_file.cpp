/*
 * Reads a whole file through its stream buffer, keeping all whitespace.
 */
#include "support/text_file.h"

#include <fstream>
#include <sstream>

std::string testReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
