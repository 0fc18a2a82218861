#pragma once
// How a captured frame leaves the GL. Through pixel buffer objects the read of a frame is only
// queued, into one of two buffers, and its pixels are taken from that buffer at the next frame:
// a GL that reads back on its own (a graphics card) has finished by then, so drawing the next
// frame never waits for the read. A software GL reads on the drawing thread either way, and the
// extra copy out of the buffer only costs it time, so there the frame is read at once.
#include <string>

// Frames of width × height; buffered asks for the pixel buffers (kept only when the GL has them).
void captureReadbackStart(int width, int height, bool buffered);
// Reads the frame about to be swapped, as RGB rows bottom first; the file name goes with it to
// the writer. A frame waiting in a buffer is handed over first, so frames keep their order.
void captureReadbackFrame(const std::string& path);
// Hands the frame still waiting in a buffer to the writer. false if the writer had failed (the
// frame is dropped); safe to call more than once.
bool captureReadbackFlush();
