#include "engine/ip/filters/LumaPlanes.h"

#include <new>
#include <utility>

namespace {

// The planes' storage, handed from one call to the next on the same thread so that a frame no
// larger than the last takes no new pages and nothing is cleared (every value is written by the
// split before it is read).
struct KeptPlanes {
  std::vector<int16_t> dr, db;
  std::vector<uint8_t> own;
};
KeptPlanes& Kept() {
  thread_local KeptPlanes kept;
  return kept;
}

// Room for n values without clearing what a kept vector already holds; a larger one stays as
// large, so that frames of changing sizes clear nothing either.
template <typename T>
void Fit(std::vector<T>& v, size_t n) {
  if (v.size() < n) v.resize(n);
}

}  // namespace

LumaPlanes::LumaPlanes(IPContext& ctx) : w(ctx.Info->Width), h(ctx.Info->Height), rgb(ctx.Rgb) {
  if (w <= 0 || h <= 0 || !rgb) return;
  n = static_cast<size_t>(w) * static_cast<size_t>(h);
  KeptPlanes& kept = Kept();
  dr.swap(kept.dr);
  db.swap(kept.db);
  own_.swap(kept.own);
  try {
    Fit(dr, n);
    Fit(db, n);
    if (!ctx.Raw || !ctx.WorkPlane) Fit(own_, 2 * n);
  } catch (const std::bad_alloc&) {
    return;
  }
  luma = ctx.Raw ? ctx.Raw : own_.data();
  filtered = ctx.WorkPlane ? reinterpret_cast<uint8_t*>(ctx.WorkPlane) : own_.data() + n;
  SplitLumaColourDiff(w, h, rgb, luma, dr.data(), db.data());
  ok = true;
}

LumaPlanes::~LumaPlanes() {
  KeptPlanes& kept = Kept();
  // Whatever a filter swapped into the planes is kept just the same.
  kept.dr.swap(dr);
  kept.db.swap(db);
  kept.own.swap(own_);
}

void LumaPlanes::Merge() { MergeLumaColourDiff(w, h, rgb, filtered, dr.data(), db.data()); }
