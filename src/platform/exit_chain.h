#pragma once
// The process's exit chain: every end of the program, normal or fatal, runs the registered exit
// steps last-registered first (the C run-time's exit handlers).

// Registers an exit step.
void platformAtExit(void (*step)());
// Ends the process through the exit chain.
[[noreturn]] void platformExit(int code);
