// The exit chain runs registered steps last-registered first, whatever ends the process. Each
// case runs in a fresh process (a death test), away from the other tests' display connection.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/exit_chain.h"

static void exitStepA() { std::fputs("A\n", stderr); }
static void exitStepB() { std::fputs("B\n", stderr); }
static void exitStepC() { std::fputs("C\n", stderr); }

[[noreturn]] static void exitWithSteps(int code) {
    platformAtExit(exitStepA);
    platformAtExit(exitStepB);
    platformAtExit(exitStepC);
    platformExit(code);
}

TEST(ExitChain, StepsRunLastRegisteredFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitWithSteps(0), ::testing::ExitedWithCode(0), "C\nB\nA\n");
}

TEST(ExitChain, FatalEndsKeepTheChainAndReportFailure) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitWithSteps(1), ::testing::ExitedWithCode(1), "C\nB\nA\n");
}
