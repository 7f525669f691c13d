// The device property sets as a client reads them from the stream description: every id, what
// it supports, and the ranges, steps and defaults of the video and camera controls, the defaults
// following the DEFAULT subkey at every open.
#include <string>

#include "tests/driver/DriverRig.h"

namespace {

using rig::Driver;

// Reads the driver's property tables out of the stream descriptor and holds them against expected
// values and against what get and set calls really do. FindSet locates a property set by GUID,
// FindItem an id within it, and Read turns that item's member lists into a range, a step and a
// default. The lookups fetch the descriptor afresh on each call, so a test can read a default,
// open the stream and see the changed one. The tests initialise the device before any lookup and
// shut it down at the end.
const KSPROPERTY_SET* FindSet(Driver& d, const GUID& set) {
  const HW_STREAM_DESCRIPTOR* desc = d.sc.streamDescriptor();
  if (!desc) return nullptr;
  for (ULONG i = 0; i < desc->StreamHeader.NumDevPropArrayEntries; ++i)
    if (IsEqualGUID(*desc->StreamHeader.DevicePropertiesArray[i].Set, set))
      return &desc->StreamHeader.DevicePropertiesArray[i];
  return nullptr;
}

// Ids are matched by value and not used as an index, because they may have gaps: the private set
// jumps from 11 to 100. The result is null when either the set or the id is absent.
const KSPROPERTY_ITEM* FindItem(Driver& d, const GUID& set, ULONG id) {
  const KSPROPERTY_SET* s = FindSet(d, set);
  if (!s) return nullptr;
  for (ULONG i = 0; i < s->PropertiesCount; ++i)
    if (s->PropertyItem[i].PropertyId == id) return &s->PropertyItem[i];
  return nullptr;
}

// `found` speaks for the range only. A default that no member list supplies stays 0.
struct Reported {
  bool found = false;
  LONG_K low = 0, high = 0, defaultValue = 0;
  ULONG step = 0;
};

// Range and default come from separate tests on each member list, so they may sit in different
// entries and in either order. An item without values returns with `found` still false.
Reported Read(Driver& d, const GUID& set, ULONG id) {
  Reported r;
  const KSPROPERTY_ITEM* item = FindItem(d, set, id);
  if (!item || !item->Values) return r;
  for (ULONG i = 0; i < item->Values->MembersListCount; ++i) {
    const KSPROPERTY_MEMBERSLIST& m = item->Values->MembersList[i];
    // A stepped range carries both bounds and the step in one structure.
    if (m.MembersHeader.MembersFlags == KSPROPERTY_MEMBER_STEPPEDRANGES) {
      const auto* range = static_cast<const KSPROPERTY_STEPPING_LONG*>(m.Members);
      r.low = range->Bounds.SignedMinimum;
      r.high = range->Bounds.SignedMaximum;
      r.step = range->SteppingDelta;
      r.found = true;
    }
    // The flag in the header, and not the kind of list, marks the default, which is then a single
    // LONG.
    if (m.MembersHeader.Flags & KSPROPERTY_MEMBER_FLAG_DEFAULT) r.defaultValue = *static_cast<const LONG_K*>(m.Members);
  }
  return r;
}

// One row for each control, with both bounds inclusive. The name only labels failure messages.
struct Control {
  const GUID* set;
  ULONG id;
  const char* name;
  LONG_K low, high, defaultValue;
};

// Hue's default is the transform's neutral angle, 90: at 10 red and blue come out nearly swapped.
const Control kControls[] = {
    {&PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, "brightness", 0, 255, 60},
    {&PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_CONTRAST, "contrast", 0, 128, 75},
    {&PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_HUE, "hue", -180, 180, 90},
    {&PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_SATURATION, "saturation", 0, 255, 80},
    {&PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_SHARPNESS, "sharpness", 0, 19, 3},
    {&PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_GAMMA, "gamma", 0, 13, 4},
    {&PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_WHITEBALANCE, "white balance", 0, 1, 1},
    {&PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_DIGITAL_MULTIPLIER, "light frequency", 0, 1, 0},
    {&PROPSETID_VIDCAP_CAMERACONTROL, KSPROPERTY_CAMERACONTROL_EXPOSURE, "exposure", 50, 120, 82},
};

TEST(PropertyTables, EveryControlReportsItsRangeStepAndDefault) {
  Driver d({0, 0, 0x0208, 0, true});
  ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
  // The counts complete the table check below: eight rows belong to the first set and one to the
  // second, so a control that the table does not name would show up here.
  EXPECT_EQ(FindSet(d, PROPSETID_VIDCAP_VIDEOPROCAMP)->PropertiesCount, 8u);
  EXPECT_EQ(FindSet(d, PROPSETID_VIDCAP_CAMERACONTROL)->PropertiesCount, 1u);
  for (const Control& c : kControls) {
    SCOPED_TRACE(c.name);
    const KSPROPERTY_ITEM* item = FindItem(d, *c.set, c.id);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->GetSupported);
    EXPECT_TRUE(item->SetSupported);
    // One 40-byte structure serves as both the request and the data, hence the same minimum for
    // each.
    EXPECT_EQ(item->MinProperty, 40u);
    EXPECT_EQ(item->MinData, 40u);
    Reported r = Read(d, *c.set, c.id);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.low, c.low);
    EXPECT_EQ(r.high, c.high);
    EXPECT_EQ(r.step, 1u);
    EXPECT_EQ(r.defaultValue, c.defaultValue);
  }
  d.shutdown();
}

// What a control reports is what a set accepts: both bounds, and not one past either.
TEST(PropertyTables, ASetAcceptsExactlyTheReportedRange) {
  Driver d({0, 0, 0x0208, 0, true});
  ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
  for (const Control& c : kControls) {
    // The bounds come from the driver's own report and not from the expected table, so this test
    // ties the reported range to the check made on a set. For exposure it tries 50 and 120, which
    // must pass, then 49 and 121, which must not.
    const Reported r = Read(d, *c.set, c.id);
    const struct {
      LONG_K value;
      NTSTATUS status;
    } tries[] = {{r.low, STATUS_SUCCESS},
                 {r.high, STATUS_SUCCESS},
                 {r.low - 1, STATUS_NOT_SUPPORTED},
                 {r.high + 1, STATUS_NOT_SUPPORTED}};
    for (const auto& t : tries) {
      KSPROPERTY_VIDEOPROCAMP_S p{};
      p.Value = t.value;
      p.Flags = KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL;
      EXPECT_EQ(d.sc.setDeviceProperty(*c.set, c.id, &p, sizeof p), t.status) << c.name << " " << t.value;
    }
  }
  d.shutdown();
}

TEST(PropertyTables, TheDefaultSubkeyGivesTheReportedDefaultsAtEveryOpen) {
  // A sensor index of its own, so that no other test's camera reads this subkey.
  const std::string key = rig::KeyFor(0, 5) + "\\DEFAULT";
  // These are written before the device starts, yet the check after initialise still expects the
  // built-in 60: the subkey takes effect at the open.
  rig::WriteValue(key, "BRIGHTNESS", 100);
  rig::WriteValue(key, "HUE", -20);
  rig::WriteValue(key, "EXPOSURE", 70);
  Driver d({0, 5, 0x0208, 0, true});
  ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
  // Before an open the built-in defaults stand.
  EXPECT_EQ(Read(d, PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS).defaultValue, 60);
  ASSERT_EQ(d.open(640, 480), STATUS_SUCCESS);
  EXPECT_EQ(Read(d, PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS).defaultValue, 100);
  EXPECT_EQ(Read(d, PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_HUE).defaultValue, -20);
  EXPECT_EQ(Read(d, PROPSETID_VIDCAP_CAMERACONTROL, KSPROPERTY_CAMERACONTROL_EXPOSURE).defaultValue, 70);
  // The subkey has no CONTRAST yet, so this control keeps its built-in default of 75 while its
  // neighbours change.
  EXPECT_EQ(Read(d, PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_CONTRAST).defaultValue, 75);
  // An edit of the subkey shows at the next open.
  EXPECT_EQ(d.sc.closeStream(), STATUS_SUCCESS);
  // The stream is closed before the edit, so that the next open has to read the subkey again to
  // report 64.
  rig::WriteValue(key, "CONTRAST", 64);
  ASSERT_EQ(d.open(640, 480), STATUS_SUCCESS);
  EXPECT_EQ(Read(d, PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_CONTRAST).defaultValue, 64);
  d.shutdown();
}

// The private set's 23 ids, each with what it answers; a get of a set-only id, a set of a
// get-only one and an id outside the list are refused.
TEST(PropertyTables, ThePrivateSetListsItsTwentyThreeIdsAndTheyAnswerAsListed) {
  // The two flags say whether a get and a set are supported. As the 23 ids are all different,
  // finding each one and matching the count also proves that the set holds no others.
  const struct {
    ULONG id;
    bool get, set;
  } ids[] = {{0, true, true},    {1, true, true},    {2, true, true},    {3, true, false},   {4, true, false},
             {5, true, true},    {6, true, true},    {7, true, true},    {8, true, false},   {9, true, true},
             {10, true, true},   {11, true, false},  {100, true, false}, {101, true, false}, {102, false, true},
             {200, true, false}, {201, true, false}, {300, false, true}, {301, true, false}, {302, true, false},
             {303, false, true}, {304, true, false}, {305, true, false}};
  Driver d({0, 0, 0x0208, 0, true});
  ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
  const KSPROPERTY_SET* set = FindSet(d, qn7310c::kPrivatePropertySet);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->PropertiesCount, 23u);
  // The KSPROPERTY header takes 24 bytes and the four ULONGs 16, which gives the 40 bytes that
  // MinData asks for. A refusal below is therefore not due to a short buffer.
  struct PrivateProperty {
    KSPROPERTY Property;
    ULONG F0, F1, F2, F3;
  };
  for (const auto& i : ids) {
    SCOPED_TRACE(testing::Message() << "id " << i.id);
    const KSPROPERTY_ITEM* item = FindItem(d, qn7310c::kPrivatePropertySet, i.id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(bool(item->GetSupported), i.get);
    EXPECT_EQ(bool(item->SetSupported), i.set);
    EXPECT_EQ(item->MinData, 40u);
    PrivateProperty p{};
    ULONG returned = 0;
    // Only the unsupported directions are called. The supported ones are checked by their flags
    // alone, so this loop does not set off the actions behind them, such as sending a command
    // batch.
    if (!i.get) {
      EXPECT_EQ(d.sc.getDeviceProperty(qn7310c::kPrivatePropertySet, i.id, &p, sizeof p, &returned),
                STATUS_NOT_SUPPORTED);
    }
    if (!i.set) {
      EXPECT_EQ(d.sc.setDeviceProperty(qn7310c::kPrivatePropertySet, i.id, &p, sizeof p), STATUS_NOT_SUPPORTED);
    }
  }
  PrivateProperty p{};
  ULONG returned = 0;
  // 12 falls in the gap between 11 and 100, so it tests an id that lies inside the overall span
  // but is not listed.
  EXPECT_EQ(d.sc.getDeviceProperty(qn7310c::kPrivatePropertySet, 12, &p, sizeof p, &returned), STATUS_NOT_SUPPORTED);
  d.shutdown();
}

}  // namespace
