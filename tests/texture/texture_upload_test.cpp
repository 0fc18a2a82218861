// Texture upload on a real GL context: formats, filters, the size limit, masks and toon ramps.
#include <gtest/gtest.h>

#include "support/gl_context.h"
#include "texture/texture.h"

namespace {

// Uploads small pictures with known pixels, then asks GL for the texture's format, filters, size
// and texels and compares them with values worked out by hand. The format rules read shared global
// settings, so tests that change them hold this guard, which puts the old values back even when an
// ASSERT leaves the test early. Apart from the format rules and the grey conversion, the tests
// need a current GL context, and their reads apply to whichever texture is bound at that moment.
struct SettingsGuard {
    TextureSettings saved = textureSettings();
    ~SettingsGuard() { textureSettings() = saved; }
};

// One call of textureInternalFormat: the settings to make first, the request, and the format
// expected back.
struct FormatCase {
    GLenum requested;
    bool compressible;
    bool compressionOn;
    int depth;
    GLenum want;
};
// The rows show which rule wins. A sized request is kept whatever the settings; otherwise
// compression applies if it is on and the caller allows it; otherwise the depth decides, with 1
// giving 4 bits per channel, 2 giving 8, and 0 leaving the unsized format to the driver.
const FormatCase kFormats[] = {
    {GL_RGBA, true, true, 1, TEXTURE_COMPRESSED_RGBA},  // compression wins over 16-bit
    {GL_RGBA, false, true, 1, GL_RGBA4},
    {GL_RGB, true, true, 2, TEXTURE_COMPRESSED_RGB},
    {GL_RGB, true, false, 1, GL_RGB4},
    {GL_RGBA, false, false, 2, GL_RGBA8},
    {GL_RGB, false, false, 2, GL_RGB8},
    {GL_RGB, false, false, 0, GL_RGB},
    {GL_RGB8, true, true, 1, GL_RGB8},  // sized requests stay as they are
    {GL_RGBA4, false, false, 2, GL_RGBA4},
};

TEST(TextureUpload, InternalFormatRules) {
    SettingsGuard guard;
    for (const auto& c : kFormats) {
        textureSettings().compressionOn = c.compressionOn;
        textureSettings().textureDepth = c.depth;
        EXPECT_EQ(textureInternalFormat(c.requested, c.compressible), c.want)
            << std::hex << c.requested << " depth " << c.depth;
    }
    // GL has no mipmapped magnification filters, so the mipmap part is dropped and only nearest or
    // linear within a level remains.
    EXPECT_EQ(textureMagFilter(GL_NEAREST_MIPMAP_LINEAR), GLenum(GL_NEAREST));
    EXPECT_EQ(textureMagFilter(GL_NEAREST_MIPMAP_NEAREST), GLenum(GL_NEAREST));
    EXPECT_EQ(textureMagFilter(GL_LINEAR_MIPMAP_NEAREST), GLenum(GL_LINEAR));
    EXPECT_EQ(textureMagFilter(GL_LINEAR), GLenum(GL_LINEAR));
}

// The -1 stays in place if GL rejects the query, and no expected value equals it.
GLint levelParam(GLint level, GLenum what) {
    GLint v = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, what, &v);
    return v;
}

// w and h must be the real size of level 0 of the bound texture: glGetTexImage writes the whole
// level, whatever the size of the buffer.
std::vector<uint8_t> readTexture(int w, int h) {
    std::vector<uint8_t> texels(size_t(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

TEST(TextureUpload, FormatsAndFiltersReadBack) {
    TEST_GL_CONTEXT(64, 64);
    SettingsGuard guard;
    textureSettings().maxTextureSize = 256;
    std::vector<uint8_t> rgb(16 * 16 * 3, 90);
    struct Case {
        GLenum format;
        int depth;
        GLenum filter;
        GLint wantFormat;
        GLint wantMag;
    };
    for (Case c : {Case{GL_RGBA, 1, GL_LINEAR, GL_RGBA4, GL_LINEAR}, Case{GL_RGB, 2, GL_NEAREST, GL_RGB8, GL_NEAREST},
                   Case{GL_RGB8, 1, GL_LINEAR_MIPMAP_NEAREST, GL_RGB8, GL_LINEAR},
                   Case{GL_RGBA, 0, GL_NEAREST_MIPMAP_LINEAR, GL_RGBA, GL_NEAREST}}) {
        textureSettings().textureDepth = c.depth;
        GLint name = uploadPixels(rgb.data(), 16, 16, {c.format, c.filter, GL_CLAMP});
        ASSERT_NE(name, 0);
        glBindTexture(GL_TEXTURE_2D, GLuint(name));
        EXPECT_EQ(levelParam(0, GL_TEXTURE_INTERNAL_FORMAT), c.wantFormat);
        GLint mag = 0, min = 0, wrap = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
        EXPECT_EQ(mag, c.wantMag);
        EXPECT_EQ(min, GLint(c.filter));
        EXPECT_EQ(wrap, GL_CLAMP);
        bool mipmapped = c.filter != GL_LINEAR && c.filter != GL_NEAREST;
        // Level 4 of a 16-texel picture is the last one, 1 texel wide. Without mipmaps that level
        // was never defined and GL reports width 0.
        EXPECT_EQ(levelParam(4, GL_TEXTURE_WIDTH), mipmapped ? 1 : 0);  // 16, 8, 4, 2, 1
    }
}

TEST(TextureUpload, OversizedPictureIsSquashedToTheLimit) {
    TEST_GL_CONTEXT(64, 64);
    SettingsGuard guard;
    textureSettings().maxTextureSize = 256;
    // 512 x 256: left half red, right half blue.
    std::vector<uint8_t> rgb(512 * 256 * 3, 0);
    // Channel 0 is red and channel 2 blue; the colour changes at x = 256.
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 512; x++) rgb[(size_t(y) * 512 + x) * 3 + (x < 256 ? 0 : 2)] = 255;
    TextureSize size;
    GLint name = uploadPixels(rgb.data(), 512, 256, {GL_RGBA, GL_LINEAR, GL_REPEAT, 200}, &size);
    glBindTexture(GL_TEXTURE_2D, GLuint(name));
    // Only the width is over the limit, so it is halved while the height stays, and the
    // proportions are not kept. The reported size must be the reduced one.
    EXPECT_EQ(size.width, 256);
    EXPECT_EQ(size.height, 256);
    ASSERT_EQ(levelParam(0, GL_TEXTURE_WIDTH), 256);
    ASSERT_EQ(levelParam(0, GL_TEXTURE_HEIGHT), 256);
    auto t = readTexture(256, 256);
    // After halving, the colours meet at column 128. Columns 20 and 230 lie far from it, so
    // blending at the edge cannot touch these samples.
    const uint8_t* left = &t[(100 * 256 + 20) * 4];
    const uint8_t* right = &t[(200 * 256 + 230) * 4];
    EXPECT_EQ(left[0], 255);
    EXPECT_EQ(left[2], 0);
    // The picture has no alpha of its own, so the 200 passed to the upload appears in the texels.
    EXPECT_EQ(left[3], 200);
    EXPECT_EQ(right[0], 0);
    EXPECT_EQ(right[2], 255);
}

TEST(TextureUpload, GreyPictureAlphaAndInvert) {
    TEST_GL_CONTEXT(64, 64);
    WaveletHeader header;
    header.width = 4;
    header.height = 2;
    header.bits = 8;
    // Holds both ends of the range, 0 and 255, which must swap when inverted.
    std::vector<uint8_t> grey = {0, 10, 20, 30, 40, 50, 60, 255};
    glBindTexture(GL_TEXTURE_2D, GLuint(uploadDecodedImage(grey, header, {GL_RGBA, GL_NEAREST, GL_CLAMP, 128})));
    auto t = readTexture(4, 2);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(t[i * 4], grey[i]);
        EXPECT_EQ(t[i * 4 + 1], grey[i]);
        EXPECT_EQ(t[i * 4 + 3], 128);
    }
    // The last argument inverts the grey values but not the alpha: 10 becomes 245 while alpha
    // stays 128.
    glBindTexture(GL_TEXTURE_2D, GLuint(uploadDecodedImage(grey, header, {GL_RGBA, GL_NEAREST, GL_CLAMP, 128, true})));
    t = readTexture(4, 2);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(t[i * 4 + 2], 255 - grey[i]);
        EXPECT_EQ(t[i * 4 + 3], 128);
    }
}

TEST(TextureUpload, MaskGivesAlphaAndAMismatchedMaskIsDropped) {
    TEST_GL_CONTEXT(64, 64);
    WaveletHeader colour;
    colour.width = 2;
    colour.height = 2;
    colour.bits = 24;
    // Blue, green, red, 0 in memory.
    std::vector<uint8_t> pixels = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
    WaveletHeader maskHeader = colour;
    maskHeader.bits = 8;
    std::vector<uint8_t> mask = {0, 85, 170, 255};
    glBindTexture(GL_TEXTURE_2D, GLuint(uploadDecodedImageWithMask(pixels, colour, mask, maskHeader, "M",
                                                                   {GL_RGBA, GL_NEAREST, GL_CLAMP})));
    auto t = readTexture(2, 2);
    // The first pixel is stored as 1, 2, 3 with blue first and comes back as 3, 2, 1 with red
    // first. The unused fourth byte gives way to the mask's value, 85 for the second pixel.
    EXPECT_EQ(t, (std::vector<uint8_t>{3, 2, 1, 0, 6, 5, 4, 85, 9, 8, 7, 170, 12, 11, 10, 255}));

    WaveletHeader wrongSize = maskHeader;
    wrongSize.width = 4;
    // Eight values fit the 4 x 2 header, so only the difference from the 2 x 2 picture is at
    // fault. The picture must then be opaque, with no 9 showing up as alpha.
    std::vector<uint8_t> wideMask(8, 9);
    glBindTexture(GL_TEXTURE_2D, GLuint(uploadDecodedImageWithMask(pixels, colour, wideMask, wrongSize, "M",
                                                                   {GL_RGBA, GL_NEAREST, GL_CLAMP})));
    t = readTexture(2, 2);
    for (int i = 0; i < 4; i++) EXPECT_EQ(t[i * 4 + 3], 255);
}

TEST(TextureUpload, ToonRampTexels) {
    TEST_GL_CONTEXT(64, 64);
    GLuint name = GLuint(makeToonRamp(1.0f, 0.5f, 0.0f));
    ASSERT_NE(name, 0u);
    glBindTexture(GL_TEXTURE_1D, name);
    std::vector<uint8_t> t(64 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_1D, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.data());
    auto texel = [&](int i) { return std::vector<uint8_t>(t.begin() + i * 4, t.begin() + i * 4 + 4); };
    // The ramp has 64 texels in four flat bands starting at 0, 16, 32 and 56. Checking the first
    // and last texel of each band catches a border that moves by one.
    for (int i : {0, 15}) EXPECT_EQ(texel(i), (std::vector<uint8_t>{0, 0, 0, 255})) << i;
    for (int i : {16, 31}) EXPECT_EQ(texel(i), (std::vector<uint8_t>{100, 50, 0, 255})) << i;
    for (int i : {32, 55}) EXPECT_EQ(texel(i), (std::vector<uint8_t>{230, 115, 0, 255})) << i;
    // Each band scales the colour and drops the fraction: 0.5 gives 50 of 100, 115 of 230, and 127
    // from 127.5.
    for (int i : {56, 63}) EXPECT_EQ(texel(i), (std::vector<uint8_t>{255, 127, 0, 255})) << i;
}

TEST(TextureUpload, RgbToGreyTruncates) {
    // The greys of 1, 1, 2 and 0, 0, 2 fall between whole numbers and must go down, to 1 and 0,
    // while white must still reach 255.
    uint8_t rgb[] = {1, 1, 2, 255, 255, 255, 0, 0, 2};
    uint8_t grey[3];
    rgbToGrey(rgb, grey, 3);
    EXPECT_EQ(grey[0], 1);
    EXPECT_EQ(grey[1], 255);
    EXPECT_EQ(grey[2], 0);
}

}  // namespace
