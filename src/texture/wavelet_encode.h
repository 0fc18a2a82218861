#pragma once
// The encoder of wavelet pictures, for the authoring tool: forward Haar pyramid, per-level
// quantiser steps, values chosen for error against their size once deflated in the archive.
#include <cstdint>
#include <string>
#include <vector>

#include "texture/wavelet_internal.h"

struct WaveletEncodeOptions {
    bool grey = false;  // store a colour source as one grey channel
    int levels = -1;    // L; -1 picks the deepest pyramid the size allows (at most 16)
    int quality = 80;   // 1 (smallest) .. 100 (finest)
    // A quick encode for live editing: one pyramid level, no search for the smallest file. The
    // picture keeps its edges; the file is larger. The archive measure is left at 0. Quality
    // means the same as in a full encode: a higher one never gives a worse picture.
    bool fast = false;
};

struct WaveletEncodeResult {
    std::string error;           // empty on success
    std::vector<uint8_t> bytes;  // the file
    WaveletHeader header;
    double bitsPerPixel = 0;         // of the file
    double archiveBitsPerPixel = 0;  // of the file deflated as the show's archive stores it (not when fast)
    double psnr = 0;  // of the picture as the player decodes it, against the source (inf if equal)
};

// One channel's coded streams.
struct WaveletChannelStreams {
    std::vector<double> tables;    // Q[0..L+1]; the decoder multiplies by 1/Q[k]
    std::vector<uint8_t> symbols;  // two-bit symbols, one per byte (packed on writing)
    std::vector<uint32_t> values;  // unsigned magnitudes and run lengths
    int valueBits = 8;
};

// Lays out header, tables and streams as a file; fills the header's counts.
std::vector<uint8_t> imageWrite(WaveletHeader& header, const std::vector<WaveletChannelStreams>& channels);

// The forward transform of a plane in place (the inverse of imageInverseTransform without its
// smoothing rule).
void imageForwardTransform(std::vector<double>& plane, int width, int height, int levels);

// Encodes width * height pixels of 1 (grey) or 3 (red, green, blue) channels.
WaveletEncodeResult imageEncode(const uint8_t* pixels, int width, int height, int channels,
                                const WaveletEncodeOptions& options);

// Peak signal-to-noise ratio in dB of two byte buffers (infinity when they are equal).
double imagePsnr(const uint8_t* a, const uint8_t* b, size_t count);
