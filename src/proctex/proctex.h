#pragma once
// The procedural texture generator: six RGB buffers of a power-of-two size and the programs of
// image operations that fill them. The result of a texture is buffer 4.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

constexpr int GEN_BUFFERS = 6;
constexpr int GEN_LAYERS = 5;
constexpr int GEN_MAX_OPS = 100;
constexpr int GEN_PARAMS = 10;
constexpr int GEN_PROGRAM_BYTES = 22020;
constexpr int GEN_LAYER_BYTES = 4404;
constexpr int GEN_MAX_SIZE = 8192;  // largest edge genInit accepts
constexpr int GEN_SCRATCH = 5;      // the buffer operations use as scratch memory

struct GenLayer {
    int32_t count = 0;
    int32_t codes[GEN_MAX_OPS] = {};
    float params[GEN_MAX_OPS][GEN_PARAMS] = {};
};

struct GenState {
    int32_t width = 0, height = 0, widthMask = 0, heightMask = 0;
    std::vector<uint8_t> buffers[GEN_BUFFERS];  // width * height * 3 bytes each
    uint32_t random = 0;                        // survives across textures
    GenLayer layers[GEN_LAYERS];
    bool runnable = false;  // false until genInit accepted a size: operations then do nothing
};

GenState& genState();
void genReset();  // tests: everything back to the start of the program, random state 0

// Sizes must be powers of two from 1 to GEN_MAX_SIZE. Another size is reported on standard
// error; the buffers are then black (of that size when it is at most GEN_MAX_SIZE) and no
// operation runs until the next accepted genInit.
void genInit(int32_t width, int32_t height);
void genRunOp(int32_t code, const float params[GEN_PARAMS]);
void genRunProgramFile(const std::string& fileName);
void genRelease();

// Reads a program file image into the five layers (missing bytes count as zero, op counts are
// limited to 0..100) and runs it; genRunProgramFile reads the file and calls this.
void genLoadProgram(std::span<const uint8_t> bytes, GenLayer (&layers)[GEN_LAYERS]);
void genRunProgram(std::span<const uint8_t> bytes);
void genRunLayers();  // runs the layers already in genState()

// The generator's random numbers, kept for the whole run.
uint32_t genRandom();
