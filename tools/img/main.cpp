// tovexa-img: makes, unpacks and describes the show's wavelet pictures.
#include <CLI/CLI.hpp>  // command line

#include <cstdio>

#include "texture/png_file.h"
#include "texture/wavelet_encode.h"
#include "texture/wavelet_image.h"
#include "tool_files.h"  // toolReadFile, toolWriteFile

namespace {

// Converts between PNG files and wavelet pictures and prints a picture's header. The main function
// parses one subcommand and hands its paths to runEncode, runDecode or runInfo, which read the
// input, call the texture library and write or print the result. Problems go through fail, so each
// run function's return value is the exit code of the program.
std::string toolFixed(double v, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

int fail(const std::string& message) { return toolFail("tovexa-img", message); }

// Reads the PNG, packs its pixels tightly, encodes them and writes the file. The output is not
// touched until encoding has succeeded.
int runEncode(const std::string& in, const std::string& out, const WaveletEncodeOptions& options, bool quiet) {
    PngImage png;
    std::string error;
    if (!pngRead(in, png, &error)) return fail(in + ": " + error);
    // Alpha is not part of the format (masks are separate grey pictures); it is dropped.
    int channels = png.channels == 1 ? 1 : 3;
    // The size is computed in size_t from the first factor on, so large pictures do not overflow
    // an int.
    std::vector<uint8_t> pixels(size_t(png.width) * png.height * channels);
    for (size_t i = 0; i < size_t(png.width) * png.height; i++)
        for (int c = 0; c < channels; c++) pixels[i * channels + c] = png.pixels[i * png.channels + c];
    WaveletEncodeResult result = imageEncode(pixels.data(), png.width, png.height, channels, options);
    if (!result.error.empty()) return fail(in + ": " + result.error);
    if (!toolWriteFile(out, result.bytes)) return fail(out + ": cannot write");
    if (quiet) return 0;
    // The archive figure is left out for a fast encode.
    std::string archive = options.fast ? "" : " (" + toolFixed(result.archiveBitsPerPixel, 3) + " deflated in the archive)";
    // Grey or colour is taken from the header that was written, not from the PNG, since --grey can
    // turn a colour source into a grey picture.
    std::printf("%s: %dx%d %s, levels %d, %zu bytes, %.3f bits per pixel%s, PSNR %.2f dB\n", out.c_str(), png.width,
                png.height, result.header.bits == 8 ? "grey" : "colour", result.header.levels, result.bytes.size(),
                result.bitsPerPixel, archive.c_str(), result.psnr);
    return 0;
}

int runDecode(const std::string& in, const std::string& out) {
    std::vector<uint8_t> bytes, pixels;
    if (!toolReadFile(in, bytes)) return fail(in + ": cannot read");
    WaveletHeader header;
    std::string problem = imageDecode(bytes, pixels, header);
    if (!problem.empty()) return fail(in + ": " + problem);
    PngImage png;
    png.width = header.width;
    png.height = header.height;
    // Eight bits per pixel means grey, with one byte per pixel that can be handed over as it is.
    png.channels = header.bits == 8 ? 1 : 3;
    if (png.channels == 1) {
        png.pixels = std::move(pixels);
    } else {
        png.pixels.resize(size_t(png.width) * png.height * 3);
        // Colour is decoded to four bytes per pixel in the order blue, green, red, while the PNG
        // wants red, green, blue. The first and third are therefore swapped and the fourth is
        // skipped: bytes 10, 20, 30, x become 30, 20, 10.
        for (size_t i = 0; i < size_t(png.width) * png.height; i++) {
            png.pixels[i * 3] = pixels[i * 4 + 2];
            png.pixels[i * 3 + 1] = pixels[i * 4 + 1];
            png.pixels[i * 3 + 2] = pixels[i * 4];
        }
    }
    std::string error;
    if (!pngWrite(out, png, &error)) return fail(out + ": " + error);
    return 0;
}

// Prints the header before checking it, so that a damaged file still shows what its header claims.
int runInfo(const std::string& in) {
    std::vector<uint8_t> bytes;
    if (!toolReadFile(in, bytes)) return fail(in + ": cannot read");
    WaveletHeader h = imageReadHeader(bytes);
    std::printf("file      %s (%zu bytes)\n", in.c_str(), bytes.size());
    std::printf("size      %u x %u\n", h.width, h.height);
    std::printf("bits      %u (%s)\n", h.bits, h.bits == 8 ? "grey" : h.bits == 24 ? "colour" : "unknown");
    std::printf("levels    %u (%u transform levels)\n", h.levels, h.levels + 1u);
    // When the header gives no valid channel count, all three channel records are printed.
    int channels = imageChannels(h) ? imageChannels(h) : 3;
    for (int c = 0; c < channels; c++)
        std::printf("channel %d symbols %u, values %u of %u bits\n", c + 1, h.symbolCount[c], h.valueCount[c],
                    h.valueBits[c]);
    std::string problem = imageCheck(h, bytes.size());
    if (!problem.empty()) return fail(in + ": " + problem);
    // An empty picture has no rate, and the test avoids dividing by zero. For example, 8192 bytes
    // for 256 x 256 pixels are 1.000 bits per pixel.
    if (h.width && h.height) std::printf("rate      %.3f bits per pixel\n", bytes.size() * 8.0 / (double(h.width) * h.height));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Makes, unpacks and describes Tovexa's wavelet pictures"};
    // Exactly one subcommand must be given. That lets them share the in and out variables, and
    // lets the last return below stand for info without a test.
    app.require_subcommand(1);

    std::string in, out;
    WaveletEncodeOptions options;
    auto* encode = app.add_subcommand("encode", "Write a wavelet picture from a PNG (8-bit grey or colour)");
    encode->add_option("IN", in, "PNG source")->required();
    encode->add_option("OUT", out, "wavelet picture to write")->required();
    encode->add_flag("--grey", options.grey, "store a colour source as a grey picture");
    encode->add_option("--levels", options.levels, "L: the transform has L+1 levels (default: deepest possible)")
        ->check(CLI::Range(0, 16));
    bool quiet = false;
    encode->add_flag("--quiet", quiet, "print nothing on success");
    encode->add_flag("--fast", options.fast, "encode quickly: one pyramid level, a larger file");
    // The default shown in the help is captured at this call, so it is the one PackBuildOptions'
    // counterpart WaveletEncodeOptions sets itself.
    encode->add_option("--quality", options.quality, "1 (smallest) .. 100 (finest)")->capture_default_str()->check(CLI::Range(1, 100));

    auto* decode = app.add_subcommand("decode", "Write a PNG of a wavelet picture as the player decodes it");
    decode->add_option("IN", in, "wavelet picture")->required();
    decode->add_option("OUT", out, "PNG to write")->required();

    auto* info = app.add_subcommand("info", "Print the header of a wavelet picture");
    info->add_option("IN", in, "wavelet picture")->required();

    // Returns from main by itself on a bad command line or a request for help, so the code below
    // sees only checked options.
    CLI11_PARSE(app, argc, argv);
    if (encode->parsed()) return runEncode(in, out, options, quiet);
    if (decode->parsed()) return runDecode(in, out);
    return runInfo(in);
}
