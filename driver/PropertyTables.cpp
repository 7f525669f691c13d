// The device property sets' item tables: what each id supports, and for the video and camera
// controls the range, step and default a client reads before it offers a control.
#include "driver/CameraDevice.h"

namespace qn7310c {
namespace {

// Builds the tables that tell clients what each device property supports. BuildPropertyTables
// fills them inside the device extension, using Ranged for the controls that have limits, and the
// stream description then hands out the sets. FindPropertyRange looks up the same range entries
// the tables are built from, so the two cannot disagree.
constexpr ULONG kPropertyBytes = 40;
constexpr int kNoDefault = -1;  // reported default 0

// Default indices are those of Settings::defaults.
const PropertyRange kVideoProcAmpRanges[kVideoProcAmpItems] = {
    {KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, 0, 255, 0},
    {KSPROPERTY_VIDEOPROCAMP_CONTRAST, 0, 128, 1},
    {KSPROPERTY_VIDEOPROCAMP_HUE, -180, 180, 2},
    {KSPROPERTY_VIDEOPROCAMP_SATURATION, 0, 255, 3},
    {KSPROPERTY_VIDEOPROCAMP_SHARPNESS, 0, 19, 4},
    {KSPROPERTY_VIDEOPROCAMP_GAMMA, 0, 13, 5},
    {KSPROPERTY_VIDEOPROCAMP_WHITEBALANCE, 0, 1, 6},
    {KSPROPERTY_VIDEOPROCAMP_DIGITAL_MULTIPLIER, 0, 1, kNoDefault},
};
const PropertyRange kExposureRange = {KSPROPERTY_CAMERACONTROL_EXPOSURE, 50, 120, 7};

struct PrivateId {
  ULONG id;
  bool get, set;
};
const PrivateId kPrivateIds[kPrivateItems] = {
    {0, true, true},    {1, true, true},    {2, true, true},    {3, true, false},   {4, true, false},
    {5, true, true},    {6, true, true},    {7, true, true},    {8, true, false},   {9, true, true},
    {10, true, true},   {11, true, false},  {100, true, false}, {101, true, false}, {102, false, true},
    {200, true, false}, {201, true, false}, {300, false, true}, {301, true, false}, {302, true, false},
    {303, false, true}, {304, true, false}, {305, true, false},
};

// Has static storage because the tables keep its address as a default value.
const LONG_K kZero = 0;

// Chains one control's description: the item points to its values, and these to two members, the
// stepped range and the default. Slot 2, hue, gets step 1 from -180 to 180. The links are
// addresses, so the device extension must outlive every use of the tables.
void Ranged(CameraDevice* d, int slot, const PropertyRange& r, KSPROPERTY_ITEM& item) {
  PropertyTables& t = d->properties;
  t.ranges[slot] = {1, 0, {r.low, r.high}};
  t.members[slot][0] = {{KSPROPERTY_MEMBER_STEPPEDRANGES, sizeof(KSPROPERTY_STEPPING_LONG), 1, 0}, &t.ranges[slot]};
  // Points at the setting itself, so a later change to that default shows without a rebuild.
  const LONG_K* def = r.defaultIndex == kNoDefault ? &kZero : &d->settings.defaults[r.defaultIndex];
  t.members[slot][1] = {{KSPROPERTY_MEMBER_VALUES, sizeof(LONG_K), 1, KSPROPERTY_MEMBER_FLAG_DEFAULT}, def};
  t.values[slot] = {{KSPROPTYPESETID_General, VT_I4, 0}, 2, t.members[slot]};
  item = {r.id, 1, kPropertyBytes, kPropertyBytes, 1, &t.values[slot]};
}

}  // namespace

const PropertyRange* FindPropertyRange(const GUID& set, ULONG id) {
  if (IsEqualGUID(set, PROPSETID_VIDCAP_CAMERACONTROL)) return id == kExposureRange.id ? &kExposureRange : nullptr;
  if (!IsEqualGUID(set, PROPSETID_VIDCAP_VIDEOPROCAMP)) return nullptr;
  for (const PropertyRange& r : kVideoProcAmpRanges)
    if (r.id == id) return &r;
  return nullptr;
}

void BuildPropertyTables(CameraDevice* d) {
  PropertyTables& t = d->properties;
  for (int i = 0; i < kVideoProcAmpItems; ++i) Ranged(d, i, kVideoProcAmpRanges[i], t.videoProcAmp[i]);
  // The loop above takes slots 0 to kVideoProcAmpItems - 1, so exposure uses the next one and the
  // shared arrays need that extra slot.
  Ranged(d, kVideoProcAmpItems, kExposureRange, t.cameraControl[0]);
  for (int i = 0; i < kPrivateItems; ++i) {
    const PrivateId& p = kPrivateIds[i];
    t.privateSet[i] = {p.id, BOOLEAN(p.get), kPropertyBytes, kPropertyBytes, BOOLEAN(p.set), nullptr};
  }
  t.sets[0] = {&kPrivatePropertySet, kPrivateItems, t.privateSet};
  t.sets[1] = {&PROPSETID_VIDCAP_CAMERACONTROL, 1, t.cameraControl};
  t.sets[2] = {&PROPSETID_VIDCAP_VIDEOPROCAMP, kVideoProcAmpItems, t.videoProcAmp};
}

}  // namespace qn7310c
