// The exit chain: the C runtime's exit handlers run the registered steps in reverse order.
#include <cstdio>
#include <cstdlib>

#include "platform/exit_chain.h"

void platformAtExit(void (*step)()) { std::atexit(step); }

void platformExit(int code) {
    std::fflush(stdout);
    std::exit(code);
}
