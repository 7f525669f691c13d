// The series rule of the tracking white balance: gains carried from one image to the next
// through the scratch file (QN.TXT, keys A_R_G and A_B_G).
#pragma once
#include "engine/isp/IspContext.h"
#include "engine/isp/WhiteBalance.h"

// Keeps measured gains within the window the image's tracking flag gives and stores them when
// the flag asks: flag 1 within 0.02 of the stored pair (the class pair when none is stored),
// flag 17 within 0.1 of the class pair, any other flag the class window without storing.
// A stored gain that is not a positive number counts as missing.
void TrackGains(const ISPContext& ctx, const LightClass& pair, double& red, double& blue);

// The white-balance step of the composite automatic stage: classes of the second key scheme
// tested on square-law values, the winner's gains carried through the series, applied so that
// each pixel keeps its channel sum.
void WhiteBalanceAuto(ISPContext& ctx);
