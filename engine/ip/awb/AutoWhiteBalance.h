// Automatic white balance of the image after demosaic: the method chosen by PH_AM estimates red
// and blue gains from the pixels that look gray under a candidate light and applies them.
#pragma once
#include "engine/ip/IPContext.h"

void AutoWhiteBalance(IPContext& ctx);
void AwbMethodDefault(IPContext& ctx);
bool DetectALight(const IPContext& ctx);

// Five fixed lights from PH_ keys.
void AwbMethod1(IPContext& ctx);
void AwbMethod2(IPContext& ctx);
void AwbMethod3(IPContext& ctx);
void AwbMethod4(IPContext& ctx);
void AwbMethod5(IPContext& ctx);
void AwbMethod6(IPContext& ctx);
// A light table of the sensor INI.
void AwbMethod7(IPContext& ctx);
void AwbMethod8(IPContext& ctx);
void AwbMethod9(IPContext& ctx);
void AwbMethod10(IPContext& ctx);
void AwbMethod11(IPContext& ctx);
void AwbMethod12(IPContext& ctx);
void AwbMethod13(IPContext& ctx);
void AwbMethod14(IPContext& ctx);
void AwbMethod15(IPContext& ctx);
