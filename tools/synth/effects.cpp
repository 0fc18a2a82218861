// The effects every voice shares: a ping-pong echo, a small room and the output limiter.
#include "dsp.h"

#include <algorithm>  // std::min, std::clamp
#include <cmath>      // std::exp, std::fabs
#include <deque>      // the limiter's sliding minimum

#include "synth.h"

// Ping-pong echo: the send enters the left line, each repeat crosses to the other side, a little
// darker and quieter each time.
void synthEcho(const std::vector<float>& send, double seconds, SynthStereo& out) {
    const float feedback = 0.42f, wet = 0.8f, damp = 0.35f;
    size_t length = std::max<size_t>(1, size_t(std::lround(seconds * kSynthRate)));
    std::vector<float> lineL(length, 0.0f), lineR(length, 0.0f);
    float toneL = 0.0f, toneR = 0.0f;  // one-pole low-passes in the feedback paths
    size_t at = 0;
    for (size_t n = 0; n < send.size(); n++) {
        float echoL = lineL[at], echoR = lineR[at];
        toneL += damp * (echoL - toneL);
        toneR += damp * (echoR - toneR);
        lineL[at] = send[n] + feedback * toneR;
        lineR[at] = feedback * toneL;
        out.left[n] += wet * echoL;
        out.right[n] += wet * echoR;
        if (++at == length) at = 0;
    }
}

namespace {

// A feedback comb with a low-pass in its loop (the room's body).
struct Comb {
    std::vector<float> line;
    size_t at = 0;
    float store = 0.0f;
    explicit Comb(size_t length) : line(length, 0.0f) {}
    float run(float in, float feedback, float damp) {
        float out = line[at];
        store = out * (1.0f - damp) + store * damp;
        line[at] = in + store * feedback;
        if (++at == line.size()) at = 0;
        return out;
    }
};

// An all-pass that smears the combs' echoes into a dense tail.
struct Allpass {
    std::vector<float> line;
    size_t at = 0;
    explicit Allpass(size_t length) : line(length, 0.0f) {}
    float run(float in) {
        float delayed = line[at];
        line[at] = in + delayed * 0.5f;
        if (++at == line.size()) at = 0;
        return delayed - in;
    }
};

}  // namespace

// Four combs and two all-passes a side; the right side's lines are a little longer, which makes
// the tail wide.
void synthRoom(const std::vector<float>& send, SynthStereo& out) {
    const size_t combLengths[4] = {1116, 1188, 1277, 1356};
    const size_t allpassLengths[2] = {556, 441};
    const size_t spread = 23;
    const float feedback = 0.83f, damp = 0.3f, input = 0.06f, wet = 1.0f;
    std::vector<Comb> combs[2];
    std::vector<Allpass> allpasses[2];
    for (int side = 0; side < 2; side++) {
        for (size_t length : combLengths) combs[side].emplace_back(length + side * spread);
        for (size_t length : allpassLengths) allpasses[side].emplace_back(length + side * spread);
    }
    for (size_t n = 0; n < send.size(); n++) {
        float in = send[n] * input;
        float sides[2] = {0.0f, 0.0f};
        for (int side = 0; side < 2; side++) {
            for (Comb& c : combs[side]) sides[side] += c.run(in, feedback, damp);
            for (Allpass& a : allpasses[side]) sides[side] = a.run(sides[side]);
        }
        out.left[n] += wet * sides[0];
        out.right[n] += wet * sides[1];
    }
}

// The gain each sample needs is min(1, ceiling / peak). Taking the minimum of that over the next
// `ahead` samples, letting it recover slowly, then averaging over the last `ahead` samples gives
// a smooth gain that is already low enough when a peak arrives: every value in the average looked
// ahead far enough to see that peak.
void synthLimit(SynthStereo& mix, float ceiling) {
    const int64_t ahead = kSynthRate / 200;  // 5 ms
    const float recover = 1.0f - std::exp(-1.0f / (0.15f * kSynthRate));
    int64_t frames = mix.frames();
    std::vector<float> need(static_cast<size_t>(frames));
    for (int64_t n = 0; n < frames; n++) {
        if (!std::isfinite(mix.left[n]) || !std::isfinite(mix.right[n])) mix.left[n] = mix.right[n] = 0.0f;
        float peak = std::max(std::fabs(mix.left[n]), std::fabs(mix.right[n]));
        need[n] = peak > ceiling ? ceiling / peak : 1.0f;
    }
    // Sliding minimum over [n, n + ahead], then the slow recovery.
    std::vector<float> held(static_cast<size_t>(frames));
    std::deque<int64_t> window;  // indices whose need increases from front to back
    int64_t next = 0;
    float gain = 1.0f;
    for (int64_t n = 0; n < frames; n++) {
        for (; next < frames && next <= n + ahead; next++) {
            while (!window.empty() && need[window.back()] >= need[next]) window.pop_back();
            window.push_back(next);
        }
        while (window.front() < n) window.pop_front();
        gain = std::min(need[window.front()], gain + (1.0f - gain) * recover);
        held[n] = gain;
    }
    double sum = 0.0;
    for (int64_t n = 0; n < frames; n++) {
        sum += held[n];
        if (n > ahead) sum -= held[n - ahead - 1];
        float g = float(sum / double(std::min(n, ahead) + 1));
        mix.left[n] = std::clamp(mix.left[n] * g, -ceiling, ceiling);
        mix.right[n] = std::clamp(mix.right[n] * g, -ceiling, ceiling);
    }
}
