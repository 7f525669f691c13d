/*
 * Plays the device side of a USB camera: command pairs change its state, register reads queue
 * reply bytes, and frames leave through a pipe of their own. A frame is requested with 0x7F, built
 * when a size register is polled after its due time, and only then can be read in pieces by
 * bulkIn. Faults set by the caller are applied along this path, many of them counted down as they
 * are used. bulkOut and bulkIn hold mutex_ while the helpers run, so a helper must not lock it
 * again.
 */
#include "sim/camera/SimCamera.h"

#include <algorithm>

#include "platform/kernel/Scheduler.h"
#include "sim/camera/FrameEncoder.h"
#include "sim/camera/TestScene.h"

namespace {
constexpr int64_t kFrameInterval = 400000;  // 40 ms in 100 ns
constexpr int64_t kBusyTime = 600000;       // 60 ms after a mode change
constexpr size_t kPlaneHistory = 8;
}  // namespace

SimCamera::SimCamera(const Config& config) : config_(config) {
  sensor_.setSensorRegister(0x0A, 0x96);  // product id as the sensor reports it
  sensor_.setSensorRegister(0x0B, 0x8A);
}

std::vector<uint8_t> SimCamera::deviceDescriptor() {
  return {18, 1, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 64, 0x3A, 0x1B, 0x10, 0x73, 0x00, 0x01, 1, 2, 0, 1};
}

std::vector<uint8_t> SimCamera::configurationDescriptor() {
  std::vector<uint8_t> d = {9, 2, 0, 0, 1, 1, 0, 0x80, 250,
                            9, 4, 0, 0, 4, 0xFF, 0xFF, 0xFF, 0,
                            7, 5, 0x81, 3, 8, 0, 10,
                            7, 5, kFrameEndpoint, 2, 0x00, 0x02, 0,
                            7, 5, kCommandEndpoint, 2, 0x00, 0x02, 0,
                            7, 5, kReplyEndpoint, 2, 0x00, 0x02, 0};
  // The total length is filled in once the list is complete, low byte first: 9 + 9 + 4 * 7 = 46.
  // An added descriptor is thus counted by itself.
  d[2] = static_cast<uint8_t>(d.size());
  d[3] = static_cast<uint8_t>(d.size() >> 8);
  return d;
}

void SimCamera::setFaults(const CameraFaults& faults) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_ = faults;
}

void SimCamera::setDownloadData(std::vector<uint8_t> data) {
  std::lock_guard<std::mutex> lock(mutex_);
  download_ = std::move(data);
  // New data is sent from its first byte even if the previous data was only partly read.
  downloadSent_ = 0;
}

void SimCamera::setStillPicture(int width, int height, std::vector<uint8_t> rgb) {
  std::lock_guard<std::mutex> lock(mutex_);
  stillWidth_ = width;
  stillHeight_ = height;
  still_ = std::move(rgb);
}

UsbResult SimCamera::bulkOut(uint8_t endpoint, const uint8_t* data, size_t length) {
  if (endpoint != kCommandEndpoint) return UsbResult::Stall;
  std::lock_guard<std::mutex> lock(mutex_);
  if (faults_.commandsIgnored) return UsbResult::Nak;
  // Bytes are taken as code and value pairs; an odd last byte is dropped, so 5 bytes make two
  // commands.
  for (size_t i = 0; i + 1 < length; i += 2) command(data[i], data[i + 1]);
  return UsbResult::Ok;
}

void SimCamera::command(uint8_t code, uint8_t value) {
  log_.emplace_back(code, value);
  int64_t now = qnk::KernelTime100ns();
  switch (code) {
    case 0x05:
    case 0x06:
      wide_ = code == 0x05;
      streaming_ = true;
      busyUntil_ = now + kBusyTime;
      break;
    // Stopping also forgets a pending request and an unread frame, so nothing stale is delivered
    // after a restart.
    case 0x07:
      streaming_ = false;
      frameRequested_ = false;
      frameAnnounced_ = false;
      frame_.clear();
      break;
    case 0x7C:
      busyUntil_ = now + kBusyTime;
      break;
    case 0x7D:
      streamConfig_ = value;
      busyUntil_ = now + kBusyTime;
      break;
    case 0x7F:
      // A request is ignored while another is pending or a frame is still held. Otherwise the
      // frame is due 40 ms after the last one's due time, or at once if that has passed.
      if (!frameRequested_ && frame_.empty()) {
        frameRequested_ = true;
        frameDue_ = std::max(now, lastFrameTime_ + kFrameInterval);
      }
      break;
    case 0x95:
      // The value is read when the command arrives, not when the reply is fetched, so polling
      // needs a new 0x95 each time.
      replies_.push_back(readRegister(value));
      break;
    case 0xFD:
      sensor_.setLines(value);
      break;
    default:
      break;
  }
}

uint8_t SimCamera::readRegister(uint8_t reg) {
  int64_t now = qnk::KernelTime100ns();
  switch (reg) {
    case 0x01:
      return now < busyUntil_ ? 1 : 0;
    case 0x02:
      return static_cast<uint8_t>(config_.firmware >> 8);
    case 0x03:
      return static_cast<uint8_t>(config_.firmware);
    case 0x05:
      return config_.detects50Hz ? 1 : 0;
    // Variant 2 with sensor index 3 gives 0x43.
    case 0x57:
      return static_cast<uint8_t>((config_.variant << 5) | (config_.sensorIndex & 0x1F));
    case 0x5D:
      return 0x21;
    case 0x5E:
      return 0x40;
    case 0x5F:
      return 0x02;
    // Reading either half of the size can build the frame, so these reads change state. The size
    // counts 512-byte units: 601 units answer 2 from 0x7D and 0x59 from 0x7E.
    case 0x7D:
    case 0x7E: {
      if (faults_.neverAnnounceFrame || !streaming_) return 0;
      bool lowByteLags = false;
      if (frame_.empty() && frameRequested_ && now >= frameDue_) {
        latchFrame();
        // The lag applies only when the low byte's own read builds the frame. That read answers 0,
        // yet the frame is announced and the next read gives the true value.
        lowByteLags = reg == 0x7E && faults_.lowByteLagFrames > 0;
        if (lowByteLags) --faults_.lowByteLagFrames;
      }
      if (frame_.empty()) return 0;
      size_t units = faults_.announceUnits > 0 ? size_t(faults_.announceUnits) : frame_.size() / 512;
      // The frame is cut or zero-filled to the announced size, so the transfer ends where the host
      // was told it would.
      if (faults_.announceUnits > 0) frame_.resize(units * 512, 0);
      frameAnnounced_ = true;
      if (lowByteLags) return 0;
      return static_cast<uint8_t>(reg == 0x7D ? units >> 8 : units & 0xFF);
    }
    case 0xFE:
      return sensor_.lastReadByte();
    default:
      return 0;
  }
}

void SimCamera::latchFrame() {
  frameRequested_ = false;
  // Uses the due time rather than the present, so a late poll does not delay the frames after it.
  lastFrameTime_ = frameDue_;
  frame_ = buildFrame();
  frameSent_ = 0;
}

std::vector<uint8_t> SimCamera::buildFrame() {
  int w = frameWidth(), h = frameHeight();
  // The still picture is used only when its dimensions and byte count fit the current mode
  // exactly; otherwise the moving test scene is drawn.
  const bool still = w == stillWidth_ && h == stillHeight_ && still_.size() == size_t(w) * h * 3;
  std::vector<uint8_t> plane = still ? TestScene::mosaicOf(still_, w, h, config_.bayerPhase)
                                     : TestScene::mosaic(w, h, config_.bayerPhase, frameIndex_);
  ++frameIndex_;
  std::vector<uint8_t> payload;
  bool raw = compressed() == false;
  if (raw) {
    payload = plane;
  } else {
    payload = FrameEncoder::encode(plane.data(), w, h, config_.bayerPhase, quality());
    if (faults_.markerFrames > 0) {
      --faults_.markerFrames;
      if (payload.size() > 40) {
        // The encoder follows each coded FF with 00, so FF 12 cannot come from its own coding.
        payload[32] = 0xFF;
        payload[33] = 0x12;
      }
    }
  }
  // The 16 header bytes count here but not in lengthUnits below: a raw 640 x 480 frame takes 601
  // units, while its header states 600.
  size_t units = (16 + payload.size() + 511) / 512;
  std::vector<uint8_t> frame(units * 512, 0);
  frame[0] = 'Q';
  frame[1] = 'N';
  frame[2] = raw ? 0x80 : 0x00;
  frame[4] = static_cast<uint8_t>(h / 8);
  frame[5] = static_cast<uint8_t>(w / 8);
  size_t lengthUnits = (payload.size() + 511) / 512;
  frame[6] = static_cast<uint8_t>(lengthUnits >> 8);
  frame[7] = static_cast<uint8_t>(lengthUnits);
  // The index has already been advanced, so the first frame carries 1; the byte wraps to 0 after
  // 255.
  frame[8] = static_cast<uint8_t>(frameIndex_);
  frame[11] = static_cast<uint8_t>(config_.bayerPhase);
  frame[13] = static_cast<uint8_t>(quality());
  std::copy(payload.begin(), payload.end(), frame.begin() + 16);
  if (faults_.badMagicFrames > 0) {
    --faults_.badMagicFrames;
    frame[0] = frame[1] = 'X';
  }
  if (faults_.oversizeHeaderFrames > 0) {
    --faults_.oversizeHeaderFrames;
    frame[4] = 960 / 8;
    frame[5] = 1280 / 8;
  }
  if (faults_.overlongLengthFrames > 0) {
    --faults_.overlongLengthFrames;
    frame[6] = 0x7F;
    frame[7] = 0xFF;
  }
  // Keeps the picture as it was before coding and faults, dropping the oldest beyond eight.
  planes_.push_back(plane);
  if (planes_.size() > kPlaneHistory) planes_.pop_front();
  return frame;
}

UsbResult SimCamera::bulkIn(uint8_t endpoint, uint8_t* data, size_t maxLength, size_t* transferred) {
  std::lock_guard<std::mutex> lock(mutex_);
  *transferred = 0;
  if (endpoint == kReplyEndpoint) {
    if (faults_.silentReplies) return UsbResult::Nak;
    size_t n = 0;
    // An empty queue still answers Ok, with zero bytes.
    while (n < maxLength && !replies_.empty()) {
      data[n++] = replies_.front();
      replies_.pop_front();
    }
    *transferred = n;
    return UsbResult::Ok;
  }
  if (endpoint != kFrameEndpoint) return UsbResult::Stall;
  // Download data shares the frame pipe and is served only while not streaming; once used up, the
  // frame checks below apply.
  if (!streaming_ && downloadSent_ < download_.size()) {
    size_t n = std::min(maxLength, download_.size() - downloadSent_);
    std::copy_n(download_.begin() + long(downloadSent_), n, data);
    downloadSent_ += n;
    *transferred = n;
    return UsbResult::Ok;
  }
  if (frame_.empty() || !frameAnnounced_) return UsbResult::Nak;
  // A stall leaves frameSent_ alone, so a retry continues at the same byte. Empty and short
  // transfers lose nothing either, as the position advances only by what was copied.
  if (faults_.stallFramePipe > 0) {
    --faults_.stallFramePipe;
    return UsbResult::Stall;
  }
  size_t n = std::min(maxLength, frame_.size() - frameSent_);
  if (faults_.emptyTransfers > 0) {
    --faults_.emptyTransfers;
    n = 0;
  } else if (faults_.shortTransfers > 0) {
    --faults_.shortTransfers;
    n /= 2;
  }
  std::copy_n(frame_.begin() + long(frameSent_), n, data);
  frameSent_ += n;
  *transferred = n;
  // Releasing the frame after its last byte lets the next 0x7F be accepted.
  if (frameSent_ >= frame_.size()) {
    frame_.clear();
    frameAnnounced_ = false;
    ++framesSent_;
  }
  return UsbResult::Ok;
}

void SimCamera::pipeAborted(uint8_t endpoint) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An abort drops the request too, so the host must send 0x7F again; streaming itself goes on.
  if (endpoint == kFrameEndpoint) {
    frame_.clear();
    frameAnnounced_ = false;
    frameRequested_ = false;
  }
}

std::vector<std::pair<uint8_t, uint8_t>> SimCamera::commands() {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

int SimCamera::countCommand(uint8_t code) {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(std::count_if(log_.begin(), log_.end(), [&](auto& c) { return c.first == code; }));
}

std::vector<SensorBus::Write> SimCamera::sensorWrites() {
  std::lock_guard<std::mutex> lock(mutex_);
  return sensor_.writes();
}

uint8_t SimCamera::sensorRegister(uint8_t reg) {
  std::lock_guard<std::mutex> lock(mutex_);
  return sensor_.sensorRegister(reg);
}

int SimCamera::framesSent() {
  std::lock_guard<std::mutex> lock(mutex_);
  return framesSent_;
}

bool SimCamera::streaming() {
  return streaming_;
}

bool SimCamera::compressed() { return (streamConfig_ & 0x80) == 0; }

int SimCamera::quality() {
  // Bits 3 to 6 hold the step: 0x28 gives 5 and thus quality 70, and steps from 8 up are capped at
  // 100.
  int q = (streamConfig_ >> 3) & 0x0F;
  return std::min(100, 20 + q * 10);
}

// Width and height test the same variant and mode, so a new size needs a change in both methods.
int SimCamera::frameWidth() {
  if (config_.variant == 2) return wide_ ? 352 : 176;
  return wide_ ? 640 : 320;
}

int SimCamera::frameHeight() {
  if (config_.variant == 2) return wide_ ? 288 : 144;
  return wide_ ? 480 : 240;
}

// Returns copies, oldest first, which stay valid while new frames are built.
std::vector<std::vector<uint8_t>> SimCamera::recentPlanes() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::vector<std::vector<uint8_t>>(planes_.begin(), planes_.end());
}
