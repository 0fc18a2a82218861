#pragma once
// The encoder's last pass over a channel: finest-level values moved one step where the decoded
// picture then comes closer to the source (squared error plus lambda times the bits a value
// costs, oneStepBits for a value of one step).
#include <cstdint>
#include <vector>

// q: the channel's quantised coefficients (changed in place); tables: Q[0..L+1] as written;
// samples: the channel's source values. At most passes sweeps over the 2 x 2 blocks with a
// pixel more than lookAt off; details: only detail values change, the low band stays.
void imageRefineFinestLevel(std::vector<int32_t>& q, const std::vector<double>& tables,
                            const std::vector<double>& samples, int width, int height, int levels, double lambda,
                            double oneStepBits, int passes, double lookAt, bool details);
