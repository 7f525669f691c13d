// The white-balance gains carried from one image of a series to the next. They are kept per user,
// in $XDG_STATE_HOME/qn7310/ (default ~/.local/state/qn7310/), keyed by the sensor INI and its
// section: the program folder is shared and read-only once installed. The sensor INI's own
// "r_gain" and "b_gain" are the defaults; "fConverge" is a tuning key of the sensor INI.
#pragma once
#include <string>

#include "engine/ip/IPContext.h"

struct AwbStoredGains {
  double r_gain, b_gain, fConverge;
};

// The state file; empty when no safe per-user folder can be had.
std::string AwbStateFile();
AwbStoredGains ReadAwbState(const IPContext& ctx);
// Written atomically; a state that cannot be written is ignored.
void WriteAwbState(const IPContext& ctx, double rGain, double bGain);
