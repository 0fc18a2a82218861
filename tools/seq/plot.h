#pragma once
// A picture of a timeline: the 16 layers as rows over time, each event a bar labelled with its
// first command and the line it was written on, keyed and sine parameters drawn as curves over
// their event, the music's loudness underneath and seconds and bars across the top.
#include <string>
#include <vector>

#include "sequence/sequence.h"
#include "sequence/sequence_text.h"

struct PlotOptions {
    int width = 1800;           // pixels
    double bpm = 120;           // for the bar ruler
    double barOffset = 0;       // seconds at which bar 1 starts
    int beatsPerBar = 4;
    std::vector<float> loudness;  // dB per window, empty without music
    int loudnessWindowMs = 50;
};

// Writes OUT.png or OUT.svg (by the name's ending); false with a message on failure. lines may be
// empty (a stored timeline): the labels then give the event's number.
bool plotTimeline(const Sequence& sequence, const SeqTextLines& lines, const PlotOptions& options,
                  const std::string& out, std::string& error);
