#pragma once
// The sample show through the player's capture mode, for the golden-frame tests: run it for a
// list of ticks and read a captured frame back as RGBA.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Runs the built player on the built show at 400 x 300, capturing the comma-separated ticks into
// out (emptied first). Returns "" on success, else the command that failed.
std::string captureShowTicks(const std::string& ticks, const std::filesystem::path& out);

// Frame tick of a capture run as RGBA rows (top first); false with error set when it cannot be read.
bool readCapturedFrame(const std::filesystem::path& out, int tick, std::vector<uint8_t>& rgba, int& width,
                       int& height, std::string& error);
