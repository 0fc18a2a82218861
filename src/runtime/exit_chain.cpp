// The exit chain: the C runtime's exit handlers run the registered steps in reverse order.
#include <cstdio>
#include <cstdlib>

#include "runtime/runtime.h"

void runtimeAtExit(void (*step)()) { std::atexit(step); }

void runtimeExit(int code) {
    std::fflush(stdout);
    std::exit(code);
}
