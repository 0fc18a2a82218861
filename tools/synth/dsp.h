#pragma once
// The synthesizer's building blocks: a fixed-seed noise source, band-limited oscillators and a
// state-variable filter. Small enough to read in one go; everything runs on floats per sample.
#include <cmath>    // std::tan, std::sin
#include <cstdint>  // uint32_t
#include <vector>   // sample buffers

constexpr float kSynthPi = 3.14159265358979f;

// xorshift32: the same seed gives the same noise on every machine and every run.
struct SynthRng {
    uint32_t state = 0x9e3779b9u;
    explicit SynthRng(uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    float uniform() { return float(next() >> 8) * (1.0f / 16777216.0f); }  // [0, 1)
    float bipolar() { return uniform() * 2.0f - 1.0f; }                      // [-1, 1)
};

// Softens the jump of a naive saw or square at phase 0 (polynomial band-limited step).
inline float synthPolyBlep(float phase, float inc) {
    if (phase < inc) {
        float t = phase / inc;
        return t + t - t * t - 1.0f;
    }
    if (phase > 1.0f - inc) {
        float t = (phase - 1.0f) / inc;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

// Topology-preserving state-variable filter: stable for any cutoff below Nyquist, even when the
// cutoff moves every few samples.
struct SynthFilter {
    float ic1 = 0.0f, ic2 = 0.0f;
    float a1 = 1.0f, a2 = 0.0f, a3 = 0.0f, k = 2.0f;

    void set(float cutoffHz, float resonance, float rate) {
        float fc = cutoffHz < 0.45f * rate ? cutoffHz : 0.45f * rate;
        float g = std::tan(kSynthPi * fc / rate);
        k = 2.0f - 2.0f * resonance;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    // Returns the low-pass output; `high` receives the high-pass output.
    float run(float in, float* high = nullptr) {
        float v3 = in - ic2;
        float v1 = a1 * ic1 + a2 * v3;
        float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0f * v1 - ic1;
        ic2 = 2.0f * v2 - ic2;
        if (high) *high = in - k * v1 - v2;
        return v2;
    }
};

// Stereo float buffers the size of the render.
struct SynthStereo {
    std::vector<float> left, right;
    explicit SynthStereo(int64_t frames) : left(size_t(frames), 0.0f), right(size_t(frames), 0.0f) {}
    int64_t frames() const { return int64_t(left.size()); }
};

// The shared effects (effects.cpp). Both add their wet signal to `out`.
void synthEcho(const std::vector<float>& send, double seconds, SynthStereo& out);
void synthRoom(const std::vector<float>& send, SynthStereo& out);
// Brings every sample within +-ceiling with a short look-ahead, so peaks are caught smoothly.
void synthLimit(SynthStereo& mix, float ceiling);
