#pragma once
// Whole-file reads and writes for the authoring tools, which work on plain files beside the show,
// and how a tool says it failed.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// False when the file cannot be opened or read.
bool toolReadFile(const std::string& path, std::vector<uint8_t>& bytes);
bool toolReadText(const std::string& path, std::string& text);
// Replaces the file's contents; false when it cannot be written in full.
bool toolWriteFile(const std::string& path, std::span<const uint8_t> bytes);
bool toolWriteText(const std::string& path, const std::string& text);

// Prints "tool: message" on standard error and returns the exit code of a failed run, 1.
int toolFail(const char* tool, const std::string& message);
