// The per-call working record of the first-generation engine. Settings fields carry the names of
// their INI keys; the loader sets every settings field, the pipeline the others before use.
#pragma once
#include <cstdint>
#include "engine/common/IPImageInfo.h"

// Indices into IPContext::LevelPoints.
enum LevelPointIndex {
  kHighR, kHighGr, kHighGb, kHighG, kHighB,
  kLowR, kLowGr, kLowGb, kLowG, kLowB,
  kMidR, kMidG, kMidB,
  // Stays last, because it sizes LevelPoints; the 13 points before it take indices 0 to 12.
  kLevelPointCount
};

// DebugFlags bits (registry value "BAR_AWBDebug").
enum : uint32_t {
  // Each flag is a separate bit, so they combine: 0x5 asks for identity curves and skips the
  // colour chain. Bit 0x10 has no name here.
  kDebugIdentityCurves = 0x1,
  kDebugAwbDiagnostic = 0x2,
  kDebugSkipColourChain = 0x4,
  kDebugSkipAfterCrop = 0x8,
  kDebugTrace = 0x20,
  kDebugEdgeDiagnostic = 0x40,
  kDebugSkipWhiteBalance = 0x80,
  kDebugSkipSaturation = 0x100,
};

// The fields have no default values, so one read before it is set holds garbage. The pointers are
// plain ones that the record does not free.
struct IPContext {
  // Zero turns defect correction off, whatever the class below says.
  int32_t PH_BadPixel_Thresold;
  int32_t PH_DefectClass;
  double PH_AWBWhiteRange;
  double PH_NormalizeNarrowHistoRange;
  int32_t PH_MinPureColor;
  uint32_t DebugFlags;
  // Nonzero makes the final step resample to OutWidth x OutHeight; zero makes it copy.
  int32_t PH_Resize;
  uint32_t PH_SensorCorrection;
  int32_t PH_BAR_INTERPOLATE;
  int32_t PH_RetinexDomain;
  int32_t FrameMeanValue;
  int32_t PH_LowLight;
  int32_t NarrowHistogram;
  int32_t NearGray;
  int32_t PH_SupportEI;
  int32_t width_compress_smooth;
  int32_t PH_SensorWidth, PH_SensorHeight;
  double PH_CI_K1, PH_CI_K2;
  int32_t PH_CI_R, PH_CI_NR, PH_CI_MS, PH_CI_FE, PH_CI_SR;
  // Threshold terms of the raw smoothing: K1 scales the lowest gradient, K2 the spread between
  // highest and lowest, and R is added. K1 or K2 beyond 1024 in magnitude rules out the vector row
  // form.
  double PH_VD_K1, PH_VD_K2, PH_VD_R;
  // Number of smoothing passes, each working on the last one's result; more than 16 are cut to 16.
  int32_t PH_VD_iterate;
  uint8_t LevelsCurve[256];
  int32_t PH_HS_Priority;
  double PH_ShadowRatio, PH_HighlightRatio;
  int32_t MainsFrequency;
  int32_t PH_GGNA;
  double PH_AwbMaxRGain, PH_AwbMinRGain, PH_AwbMaxBGain, PH_AwbMinBGain;
  int32_t PH_MinAWBLight, PH_MaxAWBLight;
  double PH_AwbMeterRGain, PH_AwbMeterGGain, PH_AwbMeterBGain;
  int32_t PH_AM;
  double PH_D_M_RG, PH_D_M_BG; int32_t PH_D_M_GR;
  double PH_A_M_RG, PH_A_M_BG; int32_t PH_A_M_GR;
  double PH_C_M_RG, PH_C_M_BG; int32_t PH_C_M_GR;
  double PH_T_M_RG, PH_T_M_BG; int32_t PH_T_M_GR;
  double PH_U_M_RG, PH_U_M_BG; int32_t PH_U_M_GR;
  int32_t LevelPoints[kLevelPointCount];
  double PH_MonitorGamma;
  double StretchGains[3];
  double PH_MaxACEGain;
  int32_t PH_MaxACEOffset, PH_MinACELight, PH_MaxEdgeAddIn;
  int32_t PH_HSCO_R; double PH_HSCG_R; int32_t PH_HSCO_G; double PH_HSCG_G; int32_t PH_HSCO_B; double PH_HSCG_B;
  int32_t PH_LSCO_R; double PH_LSCG_R; int32_t PH_LSCO_G; double PH_LSCG_G; int32_t PH_LSCO_B; double PH_LSCG_B;
  int32_t PH_AutoOB, ALightCheck, ALightMin;
  IPImageInfo* Info;
  // One byte per Bayer sample, Width x Height without row padding; smoothing rewrites it in place.
  uint8_t* Raw;
  uint16_t* WorkPlane;
  uint8_t* ScratchRed;
  uint8_t* ScratchGreen;
  uint8_t* ScratchBlue;
  int32_t OutWidth, OutHeight;
  // Packed rows of three bytes per pixel. It holds the frame at first and the output image after
  // the final resize, so it needs room for the larger of the two.
  uint8_t* Rgb;
  int32_t RowOrder;
  int32_t BlackLevels[4];
  int32_t PH_MidTone, PH_Gamma_Priority;
  double PH_PreGamma, PH_Gamma;
  double PH_Brightness;
  double PH_Contrast;
  double RgbBlackLevel;
  double PH_Saturation, PH_Saturation_R, PH_Saturation_B;
  double PH_R_Gain, PH_G_Gain, PH_B_Gain;
  int32_t PH_R_OFfset, PH_G_Offset, PH_B_Offset;
  double PH_GMNSG;
  double PH_SmoothRadius, PH_SmoothMaxDiff, PH_SmoothSigma;
  double SmoothingSet0[3];  // radius, maximum difference, sigma
  int32_t PH_NR_Iterate0;
  double SmoothingSet1[3];
  double PH_Edge;
  int32_t PH_EdgeEnhanceType, NR_Type0, NR_Type1, NR_Type, PH_SDegree;
  double PH_ESLevel;
  // Added to every colour byte after conversion to an integer, with the result clamped to 0 to
  // 255; an integer value of 0 skips the step.
  double BrightnessOffset;
  int32_t PH_FCS;
  double PH_MLL, PH_LLS, PH_GS, PH_GO;
  double PH_MinSS, PH_MaxSS, PH_MinE, PH_MaxE;
  int32_t PH_Ar, PH_Sr, PH_Br;
  double PH_SOG;
  double PH_MaxGamma0, PH_MinGamma0, PH_MaxGamma1, PH_MinGamma1, PH_MaxGamma2, PH_MinGamma2;
};

// A frame is "normal" unless its histogram is narrow and its extremes are colourful.
inline bool IsNormalFrame(const IPContext& ctx) { return ctx.NearGray == 1 || ctx.NarrowHistogram == 0; }
