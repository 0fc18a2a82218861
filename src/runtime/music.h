#pragma once
// The soundtrack: opening, starting, synchronising and closing the music stream.
#include <cstdint>

#include "platform/audio.h"  // AudioOutput

constexpr const char* MUSIC_FILE = "quillomera.mp3";

// Opens the output chosen by the launcher and the soundtrack; fatal failures end the program.
void musicInit(AudioOutput output);
void musicStart();
// Waits until the stream plays, seeks to startMs and waits until the clock has moved past
// tick 0. Each wait gives up after a few seconds with the sync message.
void musicSync(int32_t startMs);
int32_t musicTimeMs();
bool musicIsPlaying();
void musicShutdown();
// The per-frame check found the clock at tick 0 while the music plays.
[[noreturn]] void musicSyncLost();
