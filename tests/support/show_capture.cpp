// The sample show through capture mode, for the golden-frame tests.
#include "support/show_capture.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "texture/png_file.h"

// Runs the player through the shell under a 300 second limit, then reads single frames back from
// the PNG files it left in the output folder. A capture has to succeed for a tick before that tick
// can be read.
std::string captureShowTicks(const std::string& ticks, const std::filesystem::path& out) {
    std::filesystem::remove_all(out);
    const std::string cmd = std::string("ASAN_OPTIONS=detect_leaks=0 timeout 300 ") + TOVEXA_BIN_DIR +
                            "/tovexa --data " + std::string(TOVEXA_SHOW_DIR) + " --mode 400x300 --capture " +
                            out.string() + " --frame-ticks " + ticks;
    const int status = std::system(cmd.c_str());
    // A run stopped by the time limit counts as failed too, since timeout then exits with 124.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : cmd;
}

bool readCapturedFrame(const std::filesystem::path& out, int tick, std::vector<uint8_t>& rgba, int& width,
                       int& height, std::string& error) {
    char file[64];
    std::snprintf(file, sizeof file, "frame_%06d.png", tick);
    PngImage frame;
    if (!pngRead((out / file).string(), frame, &error)) {
        error = std::string(file) + ": " + error;
        return false;
    }
    width = frame.width;
    height = frame.height;
    // Alpha is filled with 255 here because the loop copies three channels only; stepping by
    // frame.channels skips a fourth one in the source.
    rgba.assign(size_t(frame.width) * frame.height * 4, 255);
    for (size_t i = 0; i < size_t(frame.width) * frame.height; i++)
        for (int c = 0; c < 3; c++) rgba[i * 4 + c] = frame.pixels[i * frame.channels + c];
    return true;
}
