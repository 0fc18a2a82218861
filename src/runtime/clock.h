#pragma once
// The demo clock: ticks of 1/60 second derived from the music stream's milliseconds.
#include <cstdint>
#include <string>
#include <vector>

int32_t clockMsToTicks(double ms);
int32_t clockTicksToMs(double ticks);
int32_t clockSecondsToTicks(double seconds);

// The start tick from the command-line parameters: exactly one parameter is a time in seconds
// (a value at or beyond the end, or negative, starts at 0); otherwise the file's start is used.
// A parameter that is not a number gives false and a message in error.
bool clockStartTick(const std::vector<std::string>& params, int32_t sequenceStart, int32_t sequenceEnd,
                    int32_t& startTick, std::string& error);

enum class FrameVerdict { Continue, EndOfShow, SyncLost };
// The per-frame end and sync checks.
FrameVerdict clockFrameCheck(int32_t tick, int32_t sequenceEnd, bool playing);
