#pragma once
// The frames of a capture leave the main thread as soon as they are read back: other threads
// encode them as PNG files, or pass them to ffmpeg's pipe, and write them in the order they were
// drawn, so the next frame is drawn while earlier ones are still being written.
#include <cstdint>
#include <string>
#include <vector>

// Starts the writer. With pipeFd >= 0 the raw rows go into that pipe (one thread); otherwise
// each frame becomes the PNG file named when it is handed over (encoderThreads threads).
void captureWriterStart(int32_t encoderThreads, int pipeFd);
// A buffer of size bytes to read the next frame into (buffers of written frames are reused).
std::vector<uint8_t> captureWriterBuffer(size_t size);
// Hands over a frame read back bottom row first: RGB, width × height. Waits while many frames
// are still being written. A failure of an earlier frame is reported and ends the program.
void captureWriterSubmit(const std::string& path, std::vector<uint8_t> pixels, int32_t width, int32_t height);
// As captureWriterSubmit, but after a failure of an earlier frame it drops the frame and returns
// false instead of ending the program (for a frame handed over while the program ends).
bool captureWriterOffer(const std::string& path, std::vector<uint8_t> pixels, int32_t width, int32_t height);
// Waits until every frame handed over is written and stops the threads; false with the first
// failure's message (unless a hand-over already reported it). Safe to call more than once.
bool captureWriterFinish(std::string& error);
// Encoder threads for this process: the processors it may run on, less the one that draws.
int32_t captureWriterThreadsFor();
