// The thread sampler: a POSIX CPU-time timer aimed at one thread, the interrupted program counter
// read from the signal context and compared with the bounds of the program's own text.
#include "platform/cpu_sampler.h"

#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

// The linker's marks around the executable's code.
extern "C" char __executable_start;
extern "C" char etext;

namespace {

// The counters are atomic because the signal handler adds to them while cpuSamplerRead may be
// loading them.
struct SamplerState {
    std::atomic<int64_t> own{0}, other{0};
    bool started = false;
};
// cpuSamplerStart calls this before it installs the handler, so the state already exists when the
// first signal arrives.
SamplerState& samplerState() {
    static SamplerState state;
    return state;
}

uintptr_t samplerProgramCounter(void* context) {
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return uintptr_t(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

// Runs inside a signal, so it must stay async-signal-safe: no locks, allocation or stdio.
void samplerSignal(int, siginfo_t*, void* context) {
    const uintptr_t pc = samplerProgramCounter(context);
    const bool own = pc >= uintptr_t(&__executable_start) && pc < uintptr_t(&etext);
    (own ? samplerState().own : samplerState().other).fetch_add(1, std::memory_order_relaxed);
}

double clockSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace

bool cpuSamplerStart(int32_t intervalMicroseconds) {
    SamplerState& s = samplerState();
    // A repeated call keeps the first caller's thread and interval.
    if (s.started) return true;
    struct sigaction action {};
    action.sa_sigaction = samplerSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    // The handler goes in before the timer is armed, since SIGPROF's default action ends the
    // process.
    if (sigaction(SIGPROF, &action, nullptr) != 0) return false;
    sigevent event{};
    // Directs the signal at this thread; with process-wide delivery another thread could take it
    // and its program counter would be counted.
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGPROF;
    event._sigev_un._tid = pid_t(syscall(SYS_gettid));
    timer_t timer{};
    if (timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &timer) != 0) return false;
    itimerspec every{};
    every.it_interval.tv_sec = intervalMicroseconds / 1000000;
    // tv_nsec must stay below one second: 1500000 microseconds become 1 s and 500000000 ns.
    every.it_interval.tv_nsec = long(intervalMicroseconds % 1000000) * 1000;
    // A zero it_value would leave the timer disarmed, so the first expiry comes after one
    // interval.
    every.it_value = every.it_interval;
    if (timer_settime(timer, 0, &every, nullptr) != 0) return false;
    s.started = true;
    return true;
}

// The two loads are separate, so a sample may land between them.
CpuSamples cpuSamplerRead() {
    return CpuSamples{samplerState().own.load(std::memory_order_relaxed),
                      samplerState().other.load(std::memory_order_relaxed)};
}

double cpuThreadSeconds() { return clockSeconds(CLOCK_THREAD_CPUTIME_ID); }
double cpuProcessSeconds() { return clockSeconds(CLOCK_PROCESS_CPUTIME_ID); }
