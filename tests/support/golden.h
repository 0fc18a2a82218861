#pragma once
// Golden-image comparison. The actual picture is always written to
// <build>/test-output/golden/<name>.png; tests never write the stored goldens in tests/golden/:
// scripts/update-goldens copies the actual pictures there on purpose.
#include <cstdint>
#include <string>
#include <vector>

// Compares RGBA rows (top first) with tests/golden/<name>.png. A pixel matches when every
// channel differs by at most tolerance; at most maxBadPixels may differ. Returns an empty string
// on success, else a description of where the pictures differ.
std::string goldenCompare(const std::string& name, const std::vector<uint8_t>& rgba, int width, int height,
                          int tolerance = 2, int maxBadPixels = 0);

// Writes RGBA rows to <build>/test-output/<relativePath> (creating folders); returns the path.
std::string testOutputPng(const std::string& relativePath, const std::vector<uint8_t>& rgba, int width,
                          int height);
