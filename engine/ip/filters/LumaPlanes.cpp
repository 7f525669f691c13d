#include "engine/ip/filters/LumaPlanes.h"

#include <new>

LumaPlanes::LumaPlanes(IPContext& ctx) : w(ctx.Info->Width), h(ctx.Info->Height), rgb(ctx.Rgb) {
  if (w <= 0 || h <= 0 || !rgb) return;
  n = static_cast<size_t>(w) * static_cast<size_t>(h);
  try {
    dr.resize(n);
    db.resize(n);
    if (!ctx.Raw || !ctx.WorkPlane) own_.resize(2 * n);
  } catch (const std::bad_alloc&) {
    return;
  }
  luma = ctx.Raw ? ctx.Raw : own_.data();
  filtered = ctx.WorkPlane ? reinterpret_cast<uint8_t*>(ctx.WorkPlane) : own_.data() + n;
  SplitLumaColourDiff(w, h, rgb, luma, dr.data(), db.data());
  ok = true;
}

void LumaPlanes::Merge() { MergeLumaColourDiff(w, h, rgb, filtered, dr.data(), db.data()); }
