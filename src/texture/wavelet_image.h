#pragma once
// The show's own picture format: a grey or colour picture stored as quantised coefficients of a
// multi-level Haar wavelet transform, coded with two-bit symbols and packed values. Colour is
// kept as luma and two colour differences.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

constexpr size_t WAVELET_HEADER_BYTES = 36;
constexpr int WAVELET_MAX_LEVELS = 16;           // L; the transform has L + 1 levels
constexpr int32_t WAVELET_MAX_SIDE = 4096;
constexpr int64_t WAVELET_MAX_PIXELS = int64_t(WAVELET_MAX_SIDE) * WAVELET_MAX_SIDE;  // larger headers are taken as damaged

// The 36-byte header, little-endian on disk.
struct WaveletHeader {
    uint8_t reserved[3] = {};
    uint16_t width = 0, height = 0;
    uint8_t bits = 0;    // 8 grey, 24 colour
    uint8_t levels = 0;  // L
    uint32_t symbolCount[3] = {};
    uint32_t valueCount[3] = {};
    uint8_t valueBits[3] = {};
};

// Reading a picture, over bytes in memory; the decoder's inner steps are in wavelet_internal.h.
WaveletHeader imageReadHeader(std::span<const uint8_t> bytes);
int imageChannels(const WaveletHeader& header);  // 1, 3, or 0 for an unknown bits value

// Why a picture could not be decoded, or empty when the header and sizes are sound.
std::string imageCheck(const WaveletHeader& header, size_t fileSize);

// Decodes a whole file. pixels becomes width * height bytes (grey) or width * height * 4 bytes
// (colour, memory order blue, green, red, 0) and "" is returned. A damaged file (a bits value
// other than 8 or 24, sizes that do not fit the format or the data) leaves pixels untouched,
// gives the header as read and returns the reason.
std::string imageDecode(std::span<const uint8_t> bytes, std::vector<uint8_t>& pixels, WaveletHeader& header);

// Reads a picture through the pack layer. A missing or damaged file loads as a 1 x 1 black
// grey picture and is named on standard error; returns false in that case.
bool imageLoad(const std::string& name, std::vector<uint8_t>& pixels, WaveletHeader& header);
