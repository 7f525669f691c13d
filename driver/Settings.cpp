// Registry settings of the camera and the three device property sets.
#include <cstdio>
#include <cstring>

#include "driver/CameraDevice.h"

namespace qn7310c {

// Moves camera settings between the registry, the device's Settings block and property requests.
// BuildKeyName has to run first, because ReadSettings, ReadDefaults and WriteSettings work from
// the path it leaves in the device, where an empty path means that the registry is not used.
// DeviceProperty takes the property requests: it checks the buffer, then hands it to the handler
// for the property set, which reads or changes the same Settings and passes new values on to the
// pipeline or the camera.
const GUID kPrivatePropertySet = {0x8f372906, 0x205a, 0x11d5, {0xb8, 0xed, 0x70, 0xf1, 0x4c, 0xc1, 0xe0, 0x14}};

namespace {
constexpr ULONG kPropertyBytes = 40;
// The picture neutral angle of the colour transform: a fresh camera shows true colours.
constexpr LONG_K kDefaultHue = 90;

// The member pointer lets one routine fill the fields of every table. Both bounds are inclusive,
// and Query hands out the address of fallback, so a table must outlive the call.
struct Entry {
  const char* name;
  LONG_K Settings::*field;
  LONG_K fallback, low, high;
};
// Rows bounded by -0x7FFFFFFF and 0x7FFFFFFF pass practically any value; the others bring a stray
// one back, so a stored Exposure of 200 is used as 120.
const Entry kMain[] = {
    {"Brightness", &Settings::brightness, 60, 0, 255},   {"Contrast", &Settings::contrast, 75, 0, 128},
    {"Hue", &Settings::hue, kDefaultHue, -180, 180},     {"Saturation", &Settings::saturation, 80, 0, 255},
    {"Sharpness", &Settings::sharpness, 3, 0, 19},        {"Gamma", &Settings::gamma, 4, 0, 13},
    {"WhiteBalance", &Settings::whiteBalance, 1, 0, 1},   {"Exposure", &Settings::exposure, 82, 50, 120},
    {"AutoExposure", &Settings::autoExposure, 1, -0x7FFFFFFF, 0x7FFFFFFF},
    {"Quality", &Settings::quality, 3, 0, 255},           {"LightFreq", &Settings::lightFreq, 0, 0, 2},
    {"AntiBanding", &Settings::antiBanding, 0, -0x7FFFFFFF, 0x7FFFFFFF},
    {"AwbWhiteRange", &Settings::awbWhiteRange, 30, 0, 1530},
    {"BAR_AWBDebug", &Settings::awbDebug, 0, -0x7FFFFFFF, 0x7FFFFFFF},
    {"OB", &Settings::ob, 0, -0x7FFFFFFF, 0x7FFFFFFF},  {"BadPixThreshold", &Settings::badPixThreshold, 0, 0, 255},
    {"Shadow", &Settings::shadow, 0, 0, 255},             {"Midtone", &Settings::midtone, 128, 0, 255},
    {"Highlight", &Settings::highlight, 255, 0, 256},     {"R_Gain", &Settings::rGain, 128, 0, 1023},
    {"G_Gain", &Settings::gGain, 128, 0, 1023},           {"B_Gain", &Settings::bGain, 128, 0, 1023},
    {"AdjustGain", &Settings::adjustGain, 0, -0x7FFFFFFF, 0x7FFFFFFF},
    {"LowLightYMean", &Settings::lowLightYMean, 50, 0, 255},
    {"LowLightBrightness", &Settings::lowLightBrightness, 100, 0, 255},
    {"SmoothMaxDiff", &Settings::smoothMaxDiff, 0, 0, 255},
    {"QvgaByVga", &Settings::qvgaByVga, 0, 0, 1},
};
const Entry kAwb[] = {{"WB_B_MAX", &Settings::wbBMax, 77, 0, 255},
                      {"WB_B_MIN", &Settings::wbBMin, 51, 0, 255},
                      {"WB_R_MAX", &Settings::wbRMax, 77, 0, 255},
                      {"WB_R_MIN", &Settings::wbRMin, 51, 0, 255}};

LONG_K Clamp(LONG_K v, LONG_K lo, LONG_K hi) { return v < lo ? lo : v > hi ? hi : v; }

// Reads into a local array and assigns the fields only after clamping, so the settings never
// receive a raw registry value. Each field in the table is assigned on every call, from the
// registry or from its fallback.
template <size_t N>
void Query(const char* path, ULONG flags, ULONG relative, const Entry (&entries)[N], Settings& s) {
  // The extra zeroed entry marks the end of the table for RtlQueryRegistryValues.
  RTL_QUERY_REGISTRY_TABLE table[N + 1];
  LONG_K values[N];
  std::memset(table, 0, sizeof table);
  for (size_t i = 0; i < N; ++i) {
    values[i] = entries[i].fallback;
    table[i].Flags = flags;
    table[i].Name = entries[i].name;
    table[i].EntryContext = &values[i];
    table[i].DefaultType = REG_DWORD;
    table[i].DefaultData = const_cast<LONG_K*>(&entries[i].fallback);
    table[i].DefaultLength = sizeof(LONG_K);
  }
  if (path[0]) {
    if (flags & RTL_QUERY_REGISTRY_REQUIRED) {
      // One value at a time, so that a missing one takes only its own default.
      for (size_t i = 0; i < N; ++i) {
        RTL_QUERY_REGISTRY_TABLE one[2];
        std::memset(one, 0, sizeof one);
        one[0] = table[i];
        if (!NT_SUCCESS(RtlQueryRegistryValues(relative, path, one, nullptr, nullptr))) values[i] = entries[i].fallback;
      }
    } else {
      // Missing values are filled from DefaultData, so one call does for the whole table. The
      // result can be ignored because the slots already hold their fallbacks.
      RtlQueryRegistryValues(relative, path, table, nullptr, nullptr);
    }
  }
  // Registry values index tables and size loops: keep each inside the range it is used with.
  for (size_t i = 0; i < N; ++i) s.*(entries[i].field) = Clamp(values[i], entries[i].low, entries[i].high);
}
}  // namespace

// Variant 2 with sensor index 1 gives a key ending in QN7310B_1; index 0 adds no suffix. A variant
// outside 0 to 2 has no letter, so the key stays empty, which makes the readers use fallbacks and
// WriteSettings do nothing.
void BuildKeyName(CameraDevice* d) {
  static const char kLetters[3] = {'C', 'D', 'B'};
  const char* base = "\\Registry\\MACHINE\\SOFTWARE\\QN7310";
  if (gChipVariant < 0 || gChipVariant > 2) {
    d->key[0] = 0;
  } else if (gSensorIndex == 0) {
    std::snprintf(d->key, sizeof d->key, "%s%c", base, kLetters[gChipVariant]);
  } else {
    std::snprintf(d->key, sizeof d->key, "%s%c_%d", base, kLetters[gChipVariant], gSensorIndex);
  }
}

void ReadSettings(CameraDevice* d) {
  Settings& s = d->settings;
  Query(d->key, RTL_QUERY_REGISTRY_DIRECT, RTL_REGISTRY_ABSOLUTE | RTL_REGISTRY_OPTIONAL, kMain, s);
  char sub[80];
  std::snprintf(sub, sizeof sub, "%s\\AWB", d->key);
  // Without this test an empty key would give the path \AWB, which is not empty, and Query would
  // go to the registry after all.
  Query(d->key[0] ? sub : "", RTL_QUERY_REGISTRY_DIRECT | RTL_QUERY_REGISTRY_REQUIRED, RTL_REGISTRY_ABSOLUTE, kAwb, s);
  // Exactly 1 means on; any other stored number, such as 2 or -1, becomes 0.
  s.autoExposure = s.autoExposure == 1 ? 1 : 0;
  for (ULONG& f : s.flags) f = KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL;
  static const LONG_K kDefaults[8] = {60, 75, kDefaultHue, 80, 3, 4, 1, 82};
  bool fresh = true;
  // All zeros stand for a set that was never filled. ReadDefaults cannot leave that pattern, since
  // it holds exposure at 50 or above, so its values survive a later ReadSettings.
  for (LONG_K v : s.defaults) fresh = fresh && v == 0;
  if (fresh) std::memcpy(s.defaults, kDefaults, sizeof kDefaults);
}

void ReadDefaults(CameraDevice* d) {
  // The row number is the index in defaults, from 0 for brightness to 7 for exposure, and
  // kDefaults in ReadSettings follows the same order.
  static const Entry kDefaultsEntries[] = {
      {"BRIGHTNESS", &Settings::brightness, 60, 0, 255}, {"CONTRAST", &Settings::contrast, 75, 0, 128},
      {"HUE", &Settings::hue, kDefaultHue, -180, 180},   {"SATURATION", &Settings::saturation, 80, 0, 255},
      {"SHARPNESS", &Settings::sharpness, 3, 0, 19},      {"GAMMA", &Settings::gamma, 4, 0, 13},
      {"WHITEBALANCE", &Settings::whiteBalance, 1, 0, 1}, {"EXPOSURE", &Settings::exposure, 82, 50, 120}};
  // Query writes through members of Settings; a copy takes those writes so that the live values
  // stay as they are.
  Settings tmp = d->settings;
  for (size_t i = 0; i < 8; ++i) tmp.*(kDefaultsEntries[i].field) = d->settings.defaults[i];
  char sub[80];
  std::snprintf(sub, sizeof sub, "%s\\DEFAULT", d->key);
  Query(d->key[0] ? sub : "", RTL_QUERY_REGISTRY_DIRECT | RTL_QUERY_REGISTRY_REQUIRED, RTL_REGISTRY_ABSOLUTE,
        kDefaultsEntries, tmp);
  for (size_t i = 0; i < 8; ++i) d->settings.defaults[i] = tmp.*(kDefaultsEntries[i].field);
}

void WriteSettings(CameraDevice* d) {
  if (!d->key[0]) return;
  Settings& s = d->settings;
  // autoExposure may hold the raw flags from CameraControl, where auto is 1 and manual is 2. The
  // mask turns 2 into 0 and keeps 1, the two values ReadSettings works with.
  const std::pair<const char*, LONG_K> values[] = {
      {"Brightness", s.brightness}, {"Contrast", s.contrast},       {"Hue", s.hue},
      {"Saturation", s.saturation}, {"Sharpness", s.sharpness},     {"Gamma", s.gamma},
      {"WhiteBalance", s.whiteBalance}, {"Exposure", s.exposure},   {"AutoExposure", s.autoExposure & 1},
      {"Quality", s.quality},       {"LightFreq", s.lightFreq},     {"AntiBanding", s.antiBanding},
      {"BandWidth", 0},             {"LowLight", 0},                {"R_Gain", s.rGain},
      {"G_Gain", s.gGain},          {"B_Gain", s.bGain}};
  for (auto& v : values) RtlWriteRegistryValue(RTL_REGISTRY_ABSOLUTE, d->key, v.first, REG_DWORD, &v.second, 4);
}

namespace {
struct PrivateProperty {
  KSPROPERTY Property;
  ULONG F0, F1, F2, F3;
};
// DeviceProperty compares the buffer with kPropertyBytes before casting it to this type, so the
// type must not outgrow that number.
static_assert(sizeof(PrivateProperty) == 40, "private property layout");

bool Locked(CameraDevice* d) { return d->cameraStreaming != 0; }

// The first switch maps the id to a field and a flag slot, and get and set share that mapping. A
// set stores the value first, then passes it on to the pipeline or the camera.
NTSTATUS VideoProcAmp(CameraDevice* d, ULONG id, KSPROPERTY_VIDEOPROCAMP_S* p, bool set) {
  Settings& s = d->settings;
  struct Row {
    LONG_K* value;
    int flag;
  };
  Row row;
  switch (id) {
    case KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS: row = {&s.brightness, 0}; break;
    case KSPROPERTY_VIDEOPROCAMP_CONTRAST: row = {&s.contrast, 1}; break;
    case KSPROPERTY_VIDEOPROCAMP_HUE: row = {&s.hue, 2}; break;
    case KSPROPERTY_VIDEOPROCAMP_SATURATION: row = {&s.saturation, 3}; break;
    case KSPROPERTY_VIDEOPROCAMP_SHARPNESS: row = {&s.sharpness, 4}; break;
    case KSPROPERTY_VIDEOPROCAMP_GAMMA: row = {&s.gamma, 5}; break;
    case KSPROPERTY_VIDEOPROCAMP_WHITEBALANCE: row = {&s.whiteBalance, 6}; break;
    case KSPROPERTY_VIDEOPROCAMP_DIGITAL_MULTIPLIER: row = {&s.lightFreq, -1}; break;
    default: return STATUS_NOT_SUPPORTED;
  }
  const PropertyRange* range = FindPropertyRange(PROPSETID_VIDCAP_VIDEOPROCAMP, id);
  if (!set) {
    p->Value = *row.value;
    p->Flags = row.flag >= 0 ? s.flags[row.flag] : 0;
    p->Capabilities = row.flag >= 0 ? KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL : 0;
    return STATUS_SUCCESS;
  }
  // A value out of range is refused, not clamped, and nothing has been changed yet.
  if (p->Value < range->low || p->Value > range->high) return STATUS_NOT_SUPPORTED;
  *row.value = p->Value;
  if (row.flag >= 0) s.flags[row.flag] = p->Flags;
  Pipeline& q = d->pipe;
  switch (id) {
    case KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS: q.brightness = s.brightness; break;
    case KSPROPERTY_VIDEOPROCAMP_CONTRAST: q.contrast = s.contrast; break;
    case KSPROPERTY_VIDEOPROCAMP_HUE:
    case KSPROPERTY_VIDEOPROCAMP_SATURATION:
      q.hue = s.hue;
      q.saturation = s.saturation;
      break;
    case KSPROPERTY_VIDEOPROCAMP_SHARPNESS: q.sharpness = s.sharpness; break;
    case KSPROPERTY_VIDEOPROCAMP_GAMMA: q.gamma = s.gamma; break;
    case KSPROPERTY_VIDEOPROCAMP_WHITEBALANCE: SetAutoWhiteBalance(d, s.whiteBalance != 0); break;
    // Just the light frequency id gets here, as unknown ids returned earlier. Only the value 1
    // sends true; 0 and 2 both send false.
    default:
      q.lightFreq = s.lightFreq;
      SendLightFrequency(d, s.lightFreq == 1);
      break;
  }
  return STATUS_SUCCESS;
}

// Exposure is the one id handled. The client's flags are stored as they came, and a later get
// returns them.
NTSTATUS CameraControl(CameraDevice* d, ULONG id, KSPROPERTY_CAMERACONTROL_S* p, bool set) {
  if (id != KSPROPERTY_CAMERACONTROL_EXPOSURE) return STATUS_NOT_SUPPORTED;
  Settings& s = d->settings;
  if (!set) {
    p->Value = s.exposure;
    p->Flags = ULONG(s.autoExposure);
    p->Capabilities = KSPROPERTY_CAMERACONTROL_FLAGS_AUTO | KSPROPERTY_CAMERACONTROL_FLAGS_MANUAL;
    return STATUS_SUCCESS;
  }
  const PropertyRange* range = FindPropertyRange(PROPSETID_VIDCAP_CAMERACONTROL, id);
  if (p->Value < range->low || p->Value > range->high) return STATUS_NOT_SUPPORTED;
  s.exposure = p->Value;
  s.autoExposure = LONG_K(p->Flags);
  d->pipe.exposure = s.exposure;
  // The lock covers this one command and is given back before SetAutoExposure runs. The command
  // carries a single byte, so exposure 82 goes out as 0x52.
  TakeRegisterLock(d);
  SendCommand(d, 0x04, static_cast<uint8_t>(s.exposure));
  GiveRegisterLock(d);
  SetAutoExposure(d, (p->Flags & KSPROPERTY_CAMERACONTROL_FLAGS_AUTO) != 0);
  return STATUS_SUCCESS;
}

// Gets are not all passive here: 200 moves the download position on, 304 adds to the batch, and
// 302 and 305 send to the camera. A set of 300 chooses the register and value that 301, 302 and
// 304 then use.
NTSTATUS Private(CameraDevice* d, ULONG id, PrivateProperty* p, bool set) {
  Settings& s = d->settings;
  if (!set) {
    // Cleared first, so that for id 200 an F2 of 0 tells the client that no word was delivered.
    p->F2 = p->F3 = 0;
    switch (id) {
      case 0: p->F1 = ULONG(s.lightFreq); break;
      case 1: p->F1 = ULONG(s.antiBanding); break;
      case 2: p->F1 = ULONG(s.quality); break;
      case 3: p->F1 = ULONG(d->deviceState); break;
      case 4: p->F1 = ULONG(d->cameraStreaming); break;
      case 5: p->F1 = ULONG(s.rGain); break;
      case 6: p->F1 = ULONG(s.gGain); break;
      case 7: p->F1 = ULONG(s.bGain); break;
      case 8: p->F1 = ULONG(s.adjustGain); break;
      case 9: case 10: p->F1 = 0; break;
      case 11: {
        uint8_t slave = uint8_t(p->F1 >> 16), reg = uint8_t(p->F1 >> 8);
        uint8_t v = I2cRead(d, slave, reg);
        DbgPrint("IIC_Read_Command(0x%02x, 0x%02x)=0x%02x\n", slave, reg, v);
        break;
      }
      case 100:  // the driver lends no frame buffer
        p->F1 = 0;
        p->F2 = (d->optionFlags & 1) ? 0 : 0;
        break;
      case 101: break;
      case 200:
        if (d->download && d->downloadPosition + 4 <= d->downloadSize) {
          p->F2 = 4;
          std::memcpy(&p->F3, d->download + d->downloadPosition, 4);
          d->downloadPosition += 4;
        }
        break;
      case 201: break;
      case 301: {
        // Kept in a local so that taking and giving back follow the same answer even if streaming
        // changes in between.
        bool lock = Locked(d);
        if (lock) TakeRegisterLock(d);
        uint8_t v = 0;
        bool read;
        if (d->selectedRegister == 0) read = ReadReply(d, &v, 1);
        else if (d->selectedRegister == 0x95) { SendCommand(d, 0x95, 0x70); read = ReadReply(d, &v, 1); }
        else read = ReadRegister(d, d->selectedRegister, &v);
        if (lock) GiveRegisterLock(d);
        // A camera that did not answer gave no byte to report.
        if (!read) return STATUS_IO_DEVICE_ERROR;
        p->F1 = v;
        break;
      }
      case 304:
        // The batch holds at most its buffer's pairs; a full batch takes no more.
        if (!d->batch || d->batchPairs >= kBatchPairs) return STATUS_INSUFFICIENT_RESOURCES;
        // Pairs lie back to back as register, then value: pair 3 takes bytes 6 and 7. Nothing is
        // sent until id 305.
        d->batch[d->batchPairs * 2] = d->selectedRegister;
        d->batch[d->batchPairs * 2 + 1] = d->selectedValue;
        ++d->batchPairs;
        break;
      case 302:
      case 305: {
        bool lock = Locked(d);
        if (lock) TakeRegisterLock(d);
        NTSTATUS sent = STATUS_SUCCESS;
        if (id == 302) {
          SendCommand(d, d->selectedRegister, d->selectedValue);
        } else if (d->batchPairs) {
          // The count is cleared whether or not the transfer worked, so a failed batch is not sent
          // again with the next one.
          sent = BulkTransferSync(d, kCommandPipe, d->batch, d->batchPairs * 2, false, nullptr);
          d->batchPairs = 0;
        }
        if (lock) GiveRegisterLock(d);
        if (!NT_SUCCESS(sent)) return sent;
        break;
      }
      default: return STATUS_NOT_SUPPORTED;
    }
    return STATUS_SUCCESS;
  }
  switch (id) {
    case 0:
      s.lightFreq = p->F1 ? 1 : 0;
      d->pipe.lightFreq = s.lightFreq;
      SendLightFrequency(d, p->F1 != 0);
      break;
    case 1: s.antiBanding = LONG_K(p->F1); break;
    // The cast makes large unsigned values negative: 0xFFFFFFFF turns into -1 and is clamped to 0,
    // not to 255.
    case 2: s.quality = Clamp(LONG_K(p->F1), 0, 255); d->pipe.quality = s.quality; break;
    case 5: case 6: case 7:
      (id == 5 ? s.rGain : id == 6 ? s.gGain : s.bGain) = Clamp(LONG_K(p->F1), 0, 1023);
      SetGains(d, s.rGain, s.gGain, s.bGain);
      break;
    case 9:
      DbgPrint("SetAE(%u)\n", p->F1);
      SetAutoExposure(d, p->F1 != 0);
      break;
    case 10: {
      // Bits 16 to 23 hold the slave, 8 to 15 the register and 0 to 7 the value: 0x00421280 is
      // slave 0x42, register 0x12, value 0x80.
      uint8_t slave = uint8_t(p->F1 >> 16), reg = uint8_t(p->F1 >> 8), v = uint8_t(p->F1);
      DbgPrint("IIC_Send_Command(0x%02x, 0x%02x, 0x%02x)\n", slave, reg, v);
      I2cWrite(d, slave, reg, v);
      break;
    }
    case 102: d->optionFlags = p->F1 & 1; break;
    case 300:
      // 0x1234 selects register 0x12 with value 0x34; nothing goes to the camera yet.
      d->selectedRegister = uint8_t(p->F1 >> 8);
      d->selectedValue = uint8_t(p->F1);
      break;
    case 303: {
      // The old download goes first, so a size of zero or less simply discards it, and a refused
      // size leaves none.
      if (d->download) {
        ExFreePool(d->download);
        d->download = nullptr;
        d->downloadSize = d->downloadPosition = 0;
      }
      LONG_K size = LONG_K(p->F1);
      if (size <= 0) break;
      // A client chooses the size: bound it and keep it whole words so reads stay inside.
      if (ULONG(size) > kMaxDownloadBytes || (size & 3)) return STATUS_INVALID_PARAMETER;
      d->download = static_cast<uint8_t*>(ExAllocatePoolWithTag(PagedPool, ULONG(size), 0x6C446E51));
      if (!d->download) return STATUS_INSUFFICIENT_RESOURCES;
      d->downloadSize = ULONG(size);
      // If the data ends early, the rest reads as zeros instead of old pool contents.
      std::memset(d->download, 0, d->downloadSize);
      for (ULONG at = 0; at < d->downloadSize;) {
        // A size of 150000 goes as 64000, 64000 and 22000 when each chunk arrives full; after a
        // short one, the next begins where it ended.
        ULONG chunk = d->downloadSize - at < 64000 ? d->downloadSize - at : 64000, moved = 0;
        NTSTATUS status = BulkTransferSync(d, kDataPipe, d->download + at, chunk, true, &moved);
        if (!NT_SUCCESS(status)) {
          // A transfer failed or got no answer in time: a download that is not whole is none.
          ExFreePool(d->download);
          d->download = nullptr;
          d->downloadSize = 0;
          return status;
        }
        // A successful transfer of no bytes ends the loop, which would otherwise never advance.
        if (moved == 0) break;
        at += moved;
      }
      break;
    }
    default: return STATUS_NOT_SUPPORTED;
  }
  return STATUS_SUCCESS;
}
}  // namespace

// The buffer is both the input of a set and the output of a get. Its size is checked once here, so
// the handlers write to it without checking again.
NTSTATUS DeviceProperty(CameraDevice* d, HW_STREAM_REQUEST_BLOCK* srb, bool set) {
  STREAM_PROPERTY_DESCRIPTOR* info = srb->CommandData.PropertyInfo;
  srb->ActualBytesTransferred = 0;
  if (!info || !info->Property || !info->PropertyInfo) return STATUS_INVALID_PARAMETER;
  // Every structure of these sets is 40 bytes; a shorter buffer would be written past its end.
  if (info->PropertyOutputSize < kPropertyBytes) return STATUS_BUFFER_TOO_SMALL;
  const GUID& set_ = info->Property->Set;
  ULONG id = info->Property->Id;
  NTSTATUS status;
  if (IsEqualGUID(set_, PROPSETID_VIDCAP_VIDEOPROCAMP))
    status = VideoProcAmp(d, id, static_cast<KSPROPERTY_VIDEOPROCAMP_S*>(info->PropertyInfo), set);
  else if (IsEqualGUID(set_, PROPSETID_VIDCAP_CAMERACONTROL))
    status = CameraControl(d, id, static_cast<KSPROPERTY_CAMERACONTROL_S*>(info->PropertyInfo), set);
  else if (IsEqualGUID(set_, kPrivatePropertySet))
    status = Private(d, id, static_cast<PrivateProperty*>(info->PropertyInfo), set);
  else
    status = STATUS_NOT_SUPPORTED;
  if (NT_SUCCESS(status)) srb->ActualBytesTransferred = kPropertyBytes;
  return status;
}

}  // namespace qn7310c
