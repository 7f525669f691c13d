/*
 * Loads one image's settings into the context in two stages. The master INI gives the file that
 * holds the sensor's settings, and the section named after the sensor id is read from it first.
 * Values from that stage, together with the mean of the raw frame, then decide which tuning
 * section is read. The stages must keep this order, because the first one also reduces the
 * exposure index from which the second builds its section name. Last come the overrides for
 * width-compressed images, which replace values just read.
 */
#include "engine/ip/LoadSettings.h"

#include <string>

#include "engine/ip/EngineState.h"
#include "engine/ip/RememberedSectionReader.h"
#include "engine/ip/SettingsReaders.h"
#include "platform/win/Trace.h"

namespace {

// The keys of one section, read one after another from one look-up of the file, and given back
// without a reading while the file is the version they came from.
struct SectionReader {
  SectionReader(const char* sequence, const std::string& section, const std::string& file)
      : keys(sequence, section, file) {}
  // The 32 bits are taken over as a signed number, so 4294967295 comes out as -1.
  int32_t Int(const char* key, int32_t def) { return static_cast<int32_t>(keys.Bits(key, def)); }
  uint32_t Bits(const char* key, int32_t def) { return keys.Bits(key, def); }
  // The bits are widened without a sign, so -1 becomes 4294967295.0. The result is a real, which
  // makes the divisions and scalings at the call sites real ones too.
  double Unsigned(const char* key, int32_t def) { return static_cast<double>(keys.Bits(key, def)); }
  double Real(const char* key, double def) { return keys.Real(key, def); }
  int32_t IntText(const char* key, int32_t def) { return keys.IntText(key, def); }
  RememberedSectionReader keys;
};

// Needs OutWidth and OutHeight already set, since it may double them. PH_LowLight and PH_SupportEI
// read here steer the choice of the tuning section in LoadSettings. Keep the order of the reads
// fixed from call to call: the reader hands back remembered values by position.
void ReadSensorSection(IPContext& ctx, SectionReader&& s) {
  IPImageInfo& info = *ctx.Info;
  ctx.PH_Resize = s.Int("PH_Resize", 0);
  // This doubling comes on top of the one for DoubleHeight: 640 x 480 with both set ends as 1280 x
  // 1920.
  if (ctx.PH_Resize != 0) {
    ctx.OutWidth *= 2;
    ctx.OutHeight *= 2;
  }
  ctx.width_compress_smooth = s.Int("width_compress_smooth", 0);
  ctx.PH_SupportEI = s.Int("PH_SupportEI", 0);
  ctx.MainsFrequency = 0;
  if (ctx.PH_SupportEI != 0) {
    // Bit 7 carries the mains frequency and must be tested before the mask below clears it: 0x83
    // gives 60 and leaves index 3. The mask writes to the image info itself, so a second load from
    // the same struct would find the bit gone and give 50.
    ctx.MainsFrequency = (info.ExposureIndex & 0x80) ? 60 : 50;
    info.ExposureIndex &= 0x7F;
  }
  ctx.PH_LowLight = s.Int("PH_LowLight", 0);
  ctx.PH_BadPixel_Thresold = s.Int("PH_BadPixel_Thresold", 1);
  ctx.PH_DefectClass = s.Int("PH_DefectClass", 0);
  ctx.PH_SensorWidth = s.Int("PH_SensorWidth", 640);
  ctx.PH_SensorHeight = s.Int("PH_SensorHeight", 480);
  ctx.PH_NormalizeNarrowHistoRange = s.Real("PH_NormalizeNarrowHistoRange", 0.0);
  ctx.PH_MinPureColor = s.Int("PH_MinPureColor", 5000);
  ctx.PH_AM = s.Int("PH_AM", 0);
  ctx.PH_D_M_RG = s.Real("PH_D_M_RG", 1.0);
  ctx.PH_D_M_BG = s.Real("PH_D_M_BG", 1.0);
  ctx.PH_D_M_GR = s.Int("PH_D_M_GR", 0);
  ctx.PH_A_M_RG = s.Real("PH_A_M_RG", 1.0);
  ctx.PH_A_M_BG = s.Real("PH_A_M_BG", 1.0);
  ctx.PH_A_M_GR = s.Int("PH_A_M_GR", 0);
  ctx.PH_C_M_RG = s.Real("PH_C_M_RG", 1.0);
  ctx.PH_C_M_BG = s.Real("PH_C_M_BG", 1.0);
  ctx.PH_C_M_GR = s.Int("PH_C_M_GR", 0);
  ctx.PH_T_M_RG = s.Real("PH_T_M_RG", 1.0);
  ctx.PH_T_M_BG = s.Real("PH_T_M_BG", 1.0);
  ctx.PH_T_M_GR = s.Int("PH_T_M_GR", 0);
  ctx.PH_U_M_RG = s.Real("PH_U_M_RG", 1.0);
  ctx.PH_U_M_BG = s.Real("PH_U_M_BG", 1.0);
  ctx.PH_U_M_GR = s.Int("PH_U_M_GR", 0);
  ctx.PH_GGNA = s.Int("PH_GGNA", 16);
}

// All keys come from the one section handed in. A key missing there takes the default given here,
// not the value the plain sensor section may have for it.
void ReadTuningSection(IPContext& ctx, SectionReader&& t) {
  ctx.PH_AutoOB = t.Int("PH_AutoOB", 25);
  ctx.NR_Type = t.Int("NR_Type", 0);
  ctx.NR_Type0 = t.Int("NR_Type0", 0);
  ctx.NR_Type1 = t.Int("NR_Type1", 0);
  // Both factors are stored in hundredths: 180 becomes 1.8 and 20 becomes 0.2.
  ctx.PH_CI_K1 = t.IntText("PH_CI_K1", 180) * 0.01;
  ctx.PH_CI_K2 = t.IntText("PH_CI_K2", 20) * 0.01;
  ctx.PH_CI_R = t.Int("PH_CI_R", 0);
  ctx.PH_CI_NR = t.Int("PH_CI_NR", 1);
  ctx.PH_CI_MS = t.Int("PH_CI_MS", 32767);
  ctx.PH_CI_FE = t.Int("PH_CI_FE", 255);
  ctx.PH_CI_SR = t.Int("PH_CI_SR", 0);
  ctx.PH_Edge = t.Unsigned("PH_Edge", 10);
  ctx.PH_EdgeEnhanceType = t.Int("PH_EdgeEnhanceType", 0);
  ctx.PH_Saturation = t.Real("PH_Saturation", 1.0);
  ctx.PH_Saturation_R = t.Real("PH_Saturation_R", 1.0);
  ctx.PH_Saturation_B = t.Real("PH_Saturation_B", 1.0);
  ctx.PH_BAR_INTERPOLATE = t.Int("PH_BAR_INTERPOLATE", kDefaultDemosaicMethod);
  ctx.PH_SensorCorrection = t.Bits("PH_SensorCorrection", 0);
  // Stored in ten-thousandths of the pixel count: 50 becomes 0.005, which is 0.5% of the pixels.
  // The tone curve uses both ratios as histogram tails.
  ctx.PH_ShadowRatio = t.Unsigned("PH_ShadowRatio", 0) * 0.0001;
  ctx.PH_HighlightRatio = t.Unsigned("PH_HighlightRatio", 0) * 0.0001;
  ctx.PH_RetinexDomain = t.Int("PH_RetinexDomain", 0);
  ctx.PH_MonitorGamma = t.Real("PH_MonitorGamma", 1.0);
  ctx.PH_Brightness = t.Unsigned("PH_Brightness", 128);
  // 64 stands for a factor of 1; the division is real, so 96 gives 1.5 rather than 1.
  ctx.PH_Contrast = t.Unsigned("PH_Contrast", 64) / 64;
  ctx.PH_PreGamma = t.Real("PH_PreGamma", 1.0);
  ctx.PH_Gamma = t.Real("PH_Gamma", 0.45);
  ctx.PH_SDegree = t.Int("PH_SDegree", 0);
  ctx.PH_Gamma_Priority = t.Int("PH_Gamma_Priority", 0);
  ctx.PH_MidTone = t.Int("PH_MidTone", 0);
  // The four gain limits are stored in percent: 140 becomes 1.4 and 60 becomes 0.6.
  ctx.PH_AwbMaxBGain = t.Unsigned("PH_AwbMaxBGain", 140) * 0.01;
  ctx.PH_AwbMaxRGain = t.Unsigned("PH_AwbMaxRGain", 140) * 0.01;
  ctx.PH_AwbMinBGain = t.Unsigned("PH_AwbMinBGain", 60) * 0.01;
  ctx.PH_AwbMinRGain = t.Unsigned("PH_AwbMinRGain", 60) * 0.01;
  ctx.PH_MinAWBLight = t.Int("PH_MinAWBLight", 195);
  ctx.PH_MaxAWBLight = t.Int("PH_MaxAWBLight", 705);
  ctx.PH_AWBWhiteRange = t.Unsigned("PH_AWBWhiteRange", 30);
  ctx.PH_AwbMeterRGain = t.Real("PH_AwbMeterRGain", 1.0);
  ctx.PH_AwbMeterGGain = t.Real("PH_AwbMeterGGain", 1.0);
  ctx.PH_AwbMeterBGain = t.Real("PH_AwbMeterBGain", 1.0);
  ctx.PH_GMNSG = t.Real("PH_GMNSG", 1.15);
  ctx.PH_R_Gain = t.Real("PH_R_Gain", 1.0);
  ctx.PH_G_Gain = t.Real("PH_G_Gain", 1.0);
  ctx.PH_B_Gain = t.Real("PH_B_Gain", 1.0);
  ctx.PH_R_OFfset = t.Int("PH_R_OFfset", 0);
  ctx.PH_G_Offset = t.Int("PH_G_Offset", 0);
  ctx.PH_B_Offset = t.Int("PH_B_Offset", 0);
  ctx.PH_ESLevel = t.Unsigned("PH_ESLevel", 128) / 128;
  ctx.PH_MaxACEGain = t.Unsigned("PH_MaxACEGain", 130) * 0.01;
  ctx.PH_MaxACEOffset = t.Int("PH_MaxACEOffset", 30);
  ctx.PH_MinACELight = t.Int("PH_MinACELight", 0);
  ctx.PH_MaxEdgeAddIn = t.Int("PH_MaxEdgeAddIn", 128);
  ctx.PH_HS_Priority = t.Int("PH_HS_Priority", 0);
  ctx.PH_VD_iterate = t.Int("PH_VD_iterate", 0);
  ctx.PH_VD_K1 = t.Real("PH_VD_K1", 1.0);
  ctx.PH_VD_K2 = t.Real("PH_VD_K2", 0.0);
  ctx.PH_VD_R = t.Real("PH_VD_R", 1.0);
  ctx.PH_SmoothSigma = t.Real("PH_SmoothSigma", 3.0);
  ctx.PH_SmoothRadius = t.Real("PH_SmoothRadius", 1.0);
  ctx.PH_SmoothMaxDiff = t.Real("PH_SmoothMaxDiff", 1.0);
  ctx.PH_Ar = t.Int("PH_Ar", 4);
  ctx.PH_Sr = t.Int("PH_Sr", 2);
  ctx.PH_Br = t.Int("PH_Br", 1);
  ctx.PH_SOG = t.Real("PH_SOG", 1.0);
  ctx.PH_FCS = t.Int("PH_FCS", 1);
  ctx.PH_MLL = t.Real("PH_MLL", 0.018);
  ctx.PH_LLS = t.Real("PH_LLS", 4.5);
  ctx.PH_GS = t.Real("PH_GS", 1.099);
  ctx.PH_GO = t.Real("PH_GO", 0.099);
  ctx.PH_MinSS = t.Real("PH_MinSS", 1.0);
  ctx.PH_MinE = t.Real("PH_MinE", 1.0);
  ctx.PH_MaxSS = t.Real("PH_MaxSS", 20.0);
  ctx.PH_MaxE = t.Real("PH_MaxE", 20.0);
  ctx.PH_HSCO_R = t.Int("PH_HSCO_R", 0);
  ctx.PH_HSCO_G = t.Int("PH_HSCO_G", 0);
  ctx.PH_HSCO_B = t.Int("PH_HSCO_B", 0);
  ctx.PH_HSCG_R = t.Real("PH_HSCG_R", 1.0);
  ctx.PH_HSCG_G = t.Real("PH_HSCG_G", 1.0);
  ctx.PH_HSCG_B = t.Real("PH_HSCG_B", 1.0);
  ctx.PH_LSCO_R = t.Int("PH_LSCO_R", 0);
  ctx.PH_LSCO_G = t.Int("PH_LSCO_G", 0);
  ctx.PH_LSCO_B = t.Int("PH_LSCO_B", 0);
  ctx.PH_LSCG_R = t.Real("PH_LSCG_R", 1.0);
  ctx.PH_LSCG_G = t.Real("PH_LSCG_G", 1.0);
  ctx.PH_LSCG_B = t.Real("PH_LSCG_B", 1.0);
  ctx.ALightCheck = t.Int("ALightCheck", 0);
  ctx.ALightMin = t.Int("ALightMin", 40);
  // Slot 2 takes the sigma, while slots 0 and 1 both take the same radius key. The repeated read
  // counts as a reading of its own in the remembered sequence. Set 1 below is laid out the same
  // way.
  ctx.SmoothingSet0[2] = t.Real("PH_SmoothSigma0", 1.0);
  ctx.SmoothingSet0[0] = t.Real("PH_SmoothRadius0", 1.0);
  ctx.SmoothingSet0[1] = t.Real("PH_SmoothRadius0", 1.0);
  ctx.PH_NR_Iterate0 = t.Int("PH_NR_Iterate0", 1);
  ctx.SmoothingSet1[2] = t.Real("PH_SmoothSigma1", 1.0);
  ctx.SmoothingSet1[0] = t.Real("PH_SmoothRadius1", 1.0);
  ctx.SmoothingSet1[1] = t.Real("PH_SmoothRadius1", 1.0);
  ctx.PH_MaxGamma0 = t.Real("PH_MaxGamma0", 0.45);
  ctx.PH_MinGamma0 = t.Real("PH_MinGamma0", 0.45);
  ctx.PH_MaxGamma1 = t.Real("PH_MaxGamma1", 1.0);
  ctx.PH_MinGamma1 = t.Real("PH_MinGamma1", 0.45);
  ctx.PH_MaxGamma2 = t.Real("PH_MaxGamma2", 0.45);
  ctx.PH_MinGamma2 = t.Real("PH_MinGamma2", 0.25);
}

}  // namespace

void LoadSettings(IPContext& ctx) {
  IPImageInfo& info = *ctx.Info;
  ctx.FrameMeanValue = FrameMean(ctx.Raw, info.Width, info.Height);
  ctx.DebugFlags = ReadRegistryDword("BAR_AWBDebug");

  // The decimal sensor id serves as the key in the master INI and as the section name in the
  // sensor INI.
  const std::string s = std::to_string(info.SensorId);
  if (ctx.DebugFlags & kDebugTrace) {
    OutputDebugStringA("SensorID:");
    OutputDebugStringA(s.c_str());
  }
  const std::string master = ResolveFileNameCase(Engine().MasterIniPath);
  // Must run before SensorIniPath is used below, as it selects the file both sections come from.
  SetSensorIniPath(ReadIniText("SensorType", s.c_str(), "QN7310.ini", master));

  // The base size has to stand before the sensor section is read, because PH_Resize doubles it
  // there.
  ctx.OutWidth = info.Width;
  ctx.OutHeight = info.DoubleHeight != 0 ? 2 * info.Height : info.Height;

  const std::string& file = Engine().SensorIniPath;
  ReadSensorSection(ctx, SectionReader{"sensor", s, file});

  std::string t;
  // For sensor 5, a frame darker than PH_LowLight uses "5.x", whatever its exposure index.
  // Otherwise index 3 uses "5.3" when PH_SupportEI is set, and "5" when it is not.
  if (ctx.FrameMeanValue < ctx.PH_LowLight) {
    t = s + ".x";
  } else if (ctx.PH_SupportEI != 0) {
    t = s + "." + std::to_string(info.ExposureIndex);
    // The redirection names at most 7 characters; it is followed one step only.
    const std::string ref = ReadIniText(t, "Ref", "", file).substr(0, 7);
    // The reference replaces the whole section name, not just the part after the dot.
    if (!ref.empty()) t = ref;
  } else {
    t = s;
  }
  // When no suffix applies, this is the same section as above; the separate sequence name keeps
  // the two runs from discarding each other's remembered values.
  ReadTuningSection(ctx, SectionReader{"tuning", t, file});

  // Has to follow the tuning section, which would otherwise overwrite these values. The correction
  // bit is added to those already set, and the edge strength is halved, for example from 10 to 5.
  if (ctx.width_compress_smooth != 0 && info.WidthCompressed != 0) {
    ctx.PH_BAR_INTERPOLATE = 0;
    ctx.PH_SensorCorrection |= 0x2;
    ctx.PH_Edge /= 2;
    ctx.PH_FCS = 1;
  }
}
