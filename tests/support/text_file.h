#pragma once
// A whole text file as one string (empty when it cannot be read), for tests that read what a
// program or a guide wrote.
#include <filesystem>
#include <string>

std::string testReadText(const std::filesystem::path& path);
