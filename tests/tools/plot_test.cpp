// The timeline picture of the sample show, against its golden picture.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <cairo.h>

#include <filesystem>

#include "plot.h"
#include "platform/audio.h"
#include "sequence/sequence_file.h"
#include "support/golden.h"
#include "support/show_source.h"

namespace {

// The PNG's pixels as RGBA rows, top first.
std::vector<uint8_t> readPng(const std::string& path, int& width, int& height) {
    // On failure cairo returns an error surface, not null. Its width, height and stride read as 0
    // and its data as null, so a missing or broken PNG yields an empty vector and zero sizes,
    // which the caller's width assertion then catches.
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    width = cairo_image_surface_get_width(s);
    height = cairo_image_surface_get_height(s);
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    const uint8_t* data = cairo_image_surface_get_data(s);
    // Rows may be padded, so the source is stepped by stride while the output is packed at width *
    // 4 bytes a row.
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; data && y < height; y++)
        for (int x = 0; x < width; x++) {
            // Cairo keeps each pixel as a 32-bit word in the machine's own byte order, with red in
            // bits 16 to 23. Reading the whole word and shifting therefore works on any
            // endianness: 0xFF102030 gives 0x10, 0x20, 0x30.
            uint32_t p = *reinterpret_cast<const uint32_t*>(data + size_t(y) * stride + size_t(x) * 4);
            uint8_t* o = &rgba[(size_t(y) * width + x) * 4];
            o[0] = uint8_t(p >> 16), o[1] = uint8_t(p >> 8), o[2] = uint8_t(p), o[3] = 255;
        }
    cairo_surface_destroy(s);
    return rgba;
}

}  // namespace

// A copy of the sample show's timeline as it once was (tests/data/seq/plot_timeline.txt), so the
// picture does not change whenever the show does.
TEST(Plot, ShowTimelineMatchesItsGoldenPicture) {
    SeqFile file;
    SeqTextError error;
    SeqTextLines lines;
    std::ifstream in(TOVEXA_TEST_DATA "/seq/plot_timeline.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(seqTextParse(text, file, error, &lines)) << error.line << ": " << error.message;
    Sequence sequence;
    // The parsed text goes through the compiled byte form, because parseSequence reads bytes and
    // not a SeqFile. The line table from the text parser is kept aside for the plot.
    std::vector<uint8_t> bytes = seqFileWrite(file);
    parseSequence(sequence, bytes);
    PlotOptions options;
    std::string audioError;
    ASSERT_TRUE(audioLoudness(std::string(TOVEXA_SHOW_DIR) + "/quillomera.mp3", options.loudnessWindowMs,
                              options.loudness, &audioError))
        << audioError;
    const std::string out = std::string(TOVEXA_TEST_OUTPUT) + "/plot-sample.png";
    ASSERT_TRUE(plotTimeline(sequence, lines, options, out, audioError)) << audioError;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba = readPng(out, width, height);
    // Stops here on a wrong width, so an unreadable PNG is reported as such before any pixels are
    // compared.
    ASSERT_EQ(width, options.width);
    // An empty string means the pictures match; otherwise the returned text shows in the failure.
    // The last argument scales with the area: 1000 by 500 pixels gives 1000.
    EXPECT_EQ(goldenCompare("seq_plot_sample_show", rgba, width, height, 8, width * height / 500), "");
}

TEST(Plot, RefusesOtherPictureTypesAndWritesSvg) {
    Sequence sequence;
    sequence.end = 60;
    std::string error;
    // The type is judged from the file name, and the error has to tell the user which endings are
    // accepted.
    EXPECT_FALSE(plotTimeline(sequence, {}, PlotOptions{}, std::string(TOVEXA_TEST_OUTPUT) + "/plot.jpg", error));
    EXPECT_NE(error.find(".png or .svg"), std::string::npos);
    const std::string svg = std::string(TOVEXA_TEST_OUTPUT) + "/plot-empty.svg";
    ASSERT_TRUE(plotTimeline(sequence, {}, PlotOptions{}, svg, error)) << error;
    // The sequence holds no commands, so this size has to come from what is drawn for an empty
    // timeline.
    EXPECT_GT(std::filesystem::file_size(svg), 1000u);
}
