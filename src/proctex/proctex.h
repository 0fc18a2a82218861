#pragma once
// The procedural texture generator: six RGB buffers of a power-of-two size and the programs of
// image operations that fill them. The result of a texture is buffer 4.
#include <cstdint>
#include <string>
#include <vector>

constexpr int GEN_BUFFERS = 6;
constexpr int GEN_LAYERS = 5;
constexpr int GEN_MAX_OPS = 100;
constexpr int GEN_PARAMS = 10;
constexpr int GEN_PROGRAM_BYTES = 22020;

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
};

GenState& genState();
void genReset();  // tests: everything back to the start of the program, random state 0

void genInit(int32_t width, int32_t height);
void genRunOp(int32_t code, const float params[GEN_PARAMS]);
void genRunProgramFile(const std::string& fileName);
void genRelease();
