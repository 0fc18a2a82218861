// Level meter for the render report and the tests.
#include <algorithm>  // std::max
#include <cmath>      // std::log10, std::sqrt
#include <cstdlib>    // std::abs

#include "synth.h"

SynthLevel synthMeasure(std::span<const int16_t> interleaved) {
    int peak = 0;
    double sumSquares = 0.0;
    for (int16_t s : interleaved) {
        peak = std::max(peak, std::abs(int(s)));
        sumSquares += double(s) * double(s);
    }
    auto db = [](double amplitude) { return amplitude > 0 ? 20.0 * std::log10(amplitude / 32768.0) : -INFINITY; };
    double rms = interleaved.empty() ? 0.0 : std::sqrt(sumSquares / double(interleaved.size()));
    return {db(peak), db(rms)};
}
