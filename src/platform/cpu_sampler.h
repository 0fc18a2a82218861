#pragma once
// Where one thread spends its processor time: a timer on the thread's own CPU clock interrupts it
// every interval, and each sample counts as the program's own code when the interrupted
// instruction lies in the program's text, else as other code (the GL driver, the C and C++
// libraries). Cheap enough to leave on for a whole run.
#include <cstdint>

struct CpuSamples {
    int64_t own = 0;    // samples in the program's own code
    int64_t other = 0;  // samples in shared libraries
};

// Starts sampling the calling thread every intervalMicroseconds of its CPU time; false when the
// system offers no such timer (then the counts stay 0).
bool cpuSamplerStart(int32_t intervalMicroseconds);
CpuSamples cpuSamplerRead();
// Processor seconds used so far by the calling thread, and by the whole process.
double cpuThreadSeconds();
double cpuProcessSeconds();
