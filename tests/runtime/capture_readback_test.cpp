// Captured frames leave the GL through the pixel buffers or by a direct read: either way every
// frame reaches its own file, in order, the last one too once the read-back is flushed.
#include <gtest/gtest.h>
#include <GL/gl.h>

#include <filesystem>
#include <string>

#include "runtime/capture_readback.h"
#include "runtime/capture_writer.h"
#include "support/gl_context.h"
#include "texture/png_file.h"

namespace fs = std::filesystem;

TEST(CaptureReadback, EveryFrameReachesItsFileInOrder) {
    TEST_GL_CONTEXT(64, 48);
    const uint8_t reds[] = {40, 120, 200};
    for (bool buffered : {true, false}) {
        const fs::path dir = fs::path(TOVEXA_TEST_OUTPUT) / (buffered ? "readback-buffered" : "readback-direct");
        fs::remove_all(dir);
        fs::create_directories(dir);
        captureWriterStart(2, -1);
        captureReadbackStart(64, 48, buffered);
        glDisable(GL_SCISSOR_TEST);
        for (size_t i = 0; i < std::size(reds); i++) {
            glClearColor(float(reds[i]) / 255.0f, 0.5f, 1.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            // The lower half of the first row darker: a frame must come out the right way up.
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 0, 32, 1);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
            captureReadbackFrame((dir / ("frame_" + std::to_string(i) + ".png")).string());
        }
        EXPECT_TRUE(captureReadbackFlush());
        EXPECT_TRUE(captureReadbackFlush()) << "a second flush hands over nothing more";
        std::string error;
        ASSERT_TRUE(captureWriterFinish(error)) << error;
        for (size_t i = 0; i < std::size(reds); i++) {
            PngImage image;
            ASSERT_TRUE(pngRead((dir / ("frame_" + std::to_string(i) + ".png")).string(), image, &error))
                << (buffered ? "buffered " : "direct ") << error;
            ASSERT_EQ(image.width, 64);
            ASSERT_EQ(image.height, 48);
            const size_t channels = size_t(image.channels);
            const uint8_t* top = &image.pixels[0];
            const uint8_t* bottomLeft = &image.pixels[size_t(47 * 64) * channels];
            EXPECT_EQ(int(top[0]), int(reds[i])) << "frame " << i << (buffered ? " buffered" : " direct");
            EXPECT_EQ(int(top[2]), 255);
            EXPECT_EQ(int(bottomLeft[0]), 0) << "frame " << i << " is upside down";
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 3);
    }
}
