#pragma once
// The sample show's sources as the build joins them.
#include <string>

// The timeline text: demo/timeline/NN-name.txt in name order, each after a comment naming it, as the
// build joins them before compiling.
std::string showTimelineSource();
