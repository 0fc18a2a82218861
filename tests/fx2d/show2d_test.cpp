// The show's 2D section end to end: the show's timeline (demo/timeline/*.txt) run by the sequencer
// over the sprites and move lists of its script (demo/script/20-sprites.ini), frame by frame,
// with golden frames at chosen times. The materials are made here: computed stand-ins for the
// pictures and blank render targets.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/show_source.h"
#include "fx2d/fx2d.h"
#include "fx2d_test_util.h"
#include "pack/pack.h"
#include "script/material.h"
#include "fx2d/sprites_section.h"
#include "sequence/sequence.h"
#include "sequence/sequence_file.h"
#include "sequence/sequence_text.h"
#include "support/gl_context.h"
#include "support/golden.h"
#include "texture/texture_settings.h"
#include "texture/wavelet_encode.h"

namespace {
// The thresholds below scale from this size: 320 x 240 is 76800 pixels.
constexpr int kW = 320, kH = 240;

// Lines are split at the newline and joined again with the ending asked for, so a last line
// without a newline gains one. A file that cannot be opened gives an empty string, not an error.
std::string readSource(const std::string& relative, bool crlf) {
    std::ifstream in(std::string(TOVEXA_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::string text;
    for (std::string line; std::getline(in, line);) text += line + (crlf ? "\r\n" : "\n");
    return text;
}

// Samples at texel centres: with w = 128 the first u is 0.5 / 128 and the last 127.5 / 128. A null
// texel function gives opaque black, as the render targets need. A GL context has to be current.
int32_t makeTexture(int w, int h, uint32_t (*texel)(float u, float v)) {
    std::vector<uint32_t> pixels(size_t(w) * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            pixels[size_t(y * w + x)] = texel ? texel((x + 0.5f) / w, (y + 0.5f) / h) : 0xFF000000u;
    return int32_t(fx2dTestTexture(w, h, pixels, GL_LINEAR));
}

// Each channel is clamped before it is scaled, so that none can spill into its neighbour's byte.
// For example (1, 0.5, 0) becomes 0xFF0080FF: 0.5 * 255 = 127.5 rounds to 128.
uint32_t rgba(float r, float g, float b) {
    auto byte = [](float c) { return uint32_t(std::lround(std::fmin(std::fmax(c, 0.0f), 1.0f) * 255)); };
    return byte(r) | byte(g) << 8 | byte(b) << 16 | 0xFF000000u;
}

uint32_t starTexel(float u, float v) {
    const float x = u * 2 - 1, y = v * 2 - 1, r = std::hypot(x, y), a = std::atan2(y, x);
    // The star's edge lies at radius 0.55 + 0.3 cos(5a), from 0.25 between the points to 0.85 at
    // them. The factor 12 makes the edge a ramp 1/12 wide, about 5 texels at 128, instead of a
    // hard step.
    const float inside = std::fmin(std::fmax((0.55f + 0.3f * std::cos(5 * a) - r) * 12, 0.0f), 1.0f);
    return rgba(inside, 0.8f * inside + 0.2f * std::exp(-r * r * 8), 0.3f * inside + 0.7f * std::exp(-r * r * 8));
}

uint32_t ringsTexel(float u, float v) {
    // The phase reaches 9 at radius 1, about one and a half rings. The offsets 2.1 and 4.2 put the
    // channels a third of a turn apart, so the rings change hue and not only brightness.
    const float phase = std::hypot(u * 2 - 1, v * 2 - 1) * 9;
    return rgba(std::sin(phase) * 0.5f + 0.5f, std::sin(phase + 2.1f) * 0.5f + 0.5f, std::sin(phase + 4.2f) * 0.5f + 0.5f);
}

// SetUp goes from the context to the materials, the stamp files, the script and last the timeline.
// The materials, texture settings and working directory are shared by the whole process, so
// TearDown puts them back for the tests that follow.
class Show2d : public ::testing::Test {
protected:
    Sequence section;
    void SetUp() override {
        TEST_GL_CONTEXT(kW, kH);
        fx2dReset();
        textureSettings().maxTextureSize = 1024;
        materialList().items = {
            {"FX_STAR", 0, makeTexture(128, 128, starTexel), 128, 128},
            {"FX_RINGS", 0, makeTexture(128, 128, ringsTexel), 128, 128},
            {"FX_TUNNEL", 0, makeTexture(256, 256, nullptr), 256, 256},
            {"FX_SWIRL", 0, makeTexture(128, 128, nullptr), 128, 128},
            {"FX_SCREEN", 0, makeTexture(512, 256, nullptr), 512, 256},  // a render target for 320 x 240
            {"FX_TUNNEL2", 0, makeTexture(256, 256, nullptr), 256, 256},
            {"FX_TUNNEL3", 0, makeTexture(256, 256, nullptr), 256, 256},
        };
        // Has to come before the script is loaded: it writes the stamps and makes their folder the
        // working directory.
        writeStamps();
        const std::string script = readSource("demo/script/20-sprites.ini", true);
        loadSpritesAndMoveListsText(std::span(reinterpret_cast<const uint8_t*>(script.data()), script.size()),
                                    "20-sprites.ini");
        SeqFile file;
        SeqTextError error;
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(seqTextParse(showTimelineSource(), file, error))
            << "timeline:" << error.line << ":" << error.column << ": " << error.message;
        // The text is compiled to the binary file form and loaded from that, so the test takes
        // both steps.
        parseSequence(section, seqFileWrite(file));
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
    }
    // Stays empty when SetUp stops before writeStamps; TearDown then leaves the working directory
    // alone.
    std::filesystem::path previousDir;
    // The two stamps as loose files FX2D\STAMP.PIC and FX2D\GLOW.PIC in a folder of their own.
    void writeStamps() {
        previousDir = std::filesystem::current_path();
        const auto dir = std::filesystem::path(TOVEXA_TEST_OUTPUT) / "fx2d_show";
        std::filesystem::create_directories(dir / "FX2D");
        // The files below are opened through dir after this change, so the output path has to be
        // absolute.
        std::filesystem::current_path(dir);
        packReset();
        std::vector<uint8_t> emblem(64 * 64 * 3, 0), glow(64 * 64 * 3, 0);
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++) {
                // Distance from the picture's centre, 1 at the middle of each side; the emblem is
                // the ring from 0.48 to 0.72.
                const float r = std::hypot((x + 0.5f) / 32 - 1, (y + 0.5f) / 32 - 1);
                uint8_t* e = &emblem[size_t(y * 64 + x) * 3];
                if (std::fabs(r - 0.6f) < 0.12f) e[0] = 255, e[1] = 230, e[2] = 90;
                // Squared fall-off: at half the radius g is 0.25 and the texel (22, 15, 35).
                const float g = std::fmax(1 - r, 0.0f) * std::fmax(1 - r, 0.0f);
                uint8_t* p = &glow[size_t(y * 64 + x) * 3];
                p[0] = uint8_t(90 * g), p[1] = uint8_t(60 * g), p[2] = uint8_t(140 * g);
            }
        for (auto [name, pixels] : {std::pair{"FX2D/STAMP.PIC", &emblem}, std::pair{"FX2D/GLOW.PIC", &glow}}) {
            const WaveletEncodeResult encoded = imageEncode(pixels->data(), 64, 64, 3, WaveletEncodeOptions{});
            // The stream is a temporary, closed at the end of the statement, so each file is
            // complete before the script loads.
            std::ofstream(dir / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(encoded.bytes.data()), std::streamsize(encoded.bytes.size()));
        }
    }
    void TearDown() override {
        if (!previousDir.empty()) std::filesystem::current_path(previousDir);
        materialList().items.clear();
        textureSettings() = TextureSettings{};
    }
};

// Golden frames of the section, each reached by running the frames before it at 10 per second.
TEST_F(Show2d, GoldenFramesOfTheSection) {
    // The exact counts also guard the fixed index used at the end of the test.
    ASSERT_EQ(spriteList().size(), 12u);
    ASSERT_EQ(moveListList().size(), 4u);
    struct Shot { double seconds; const char* name; };
    const Shot shots[] = {{113, "fx2d_show_113_tiles"},        {115, "fx2d_show_115_grid_tiles"},
                          {118.5, "fx2d_show_118_burst"},      {122, "fx2d_show_122_kaleidoscope"},
                          {125, "fx2d_show_125_plasma"},       {127, "fx2d_show_127_grab"},
                          {131, "fx2d_show_131_tunnels"},      {135, "fx2d_show_135_tunnels"}};
    // Times are in ticks, 60 a second; this is six ticks before 112 s.
    int32_t previous = 112 * 60 - 6;
    for (const Shot& shot : shots) {
        const int32_t target = int32_t(std::lround(shot.seconds * 60));
        // The move lists feed back from 128 s on; before it only the golden frames matter.
        const int32_t step = target > 128 * 60 ? 6 : 30;
        // The loop stops short of the target and the call after it lands exactly there, whatever
        // the step. For 113 s it runs ticks 6744 and 6774, then the target 6780.
        for (int32_t tick = previous + step; tick < target; tick += step) {
            runSequence(section, {tick, previous});
            previous = tick;
        }
        runSequence(section, {target, previous});
        previous = target;
        const auto frame = testGlReadFrame();
        size_t lit = 0;
        for (size_t i = 0; i < frame.size(); i += 4) lit += (frame[i] + frame[i + 1] + frame[i + 2]) > 60;
        // At least 1537 of the 76800 pixels must have channels adding up to more than 60, so an
        // almost black frame fails with a message of its own.
        EXPECT_GT(lit, size_t(kW * kH / 50)) << shot.name << ": the frame is nearly empty";
        EXPECT_EQ(goldenCompare(shot.name, frame, kW, kH, 3, kW * kH / 200), "") << shot.name;
    }
    EXPECT_TRUE(spriteList()[4].exploded);  // FXBURST
}
}  // namespace
