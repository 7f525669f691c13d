// The simulated QN7310 camera on the simulated USB bus: two-byte commands on the command pipe,
// register reads answered on the reply pipe, the sensor's I2C lines, and frames of the moving
// test scene on the frame pipe, each asked for with command 0x7F, announced in the frame-size
// registers once the next 40 ms frame slot has come, in the camera's frame format.
#pragma once
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/usb/UsbFunction.h"
#include "sim/camera/SensorBus.h"

struct CameraFaults {
  bool neverAnnounceFrame = false;  // the frame-size registers always read 0
  int stallFramePipe = 0;           // the next n frame-pipe transfers stall
  int emptyTransfers = 0;           // the next n frame-pipe transfers move 0 bytes
  int shortTransfers = 0;           // the next n frame-pipe transfers move half their bytes
  int badMagicFrames = 0;           // the next n frames start with "XX"
  int oversizeHeaderFrames = 0;     // the next n frames claim 1280 x 960 in their header
  int overlongLengthFrames = 0;     // the next n compressed frames claim a payload past the frame
  int announceUnits = 0;            // announce this many 512-byte units instead of the frame's
  int markerFrames = 0;             // the next n compressed frames carry 0xFF 0x12 in their payload
  int lowByteLagFrames = 0;         // for the next n frames the low-byte read that sees the frame
                                    // come still reads 0, as when it updates after the high byte
  bool silentReplies = false;       // the reply pipe NAKs every read: no register read is answered
  bool commandsIgnored = false;     // the command pipe NAKs every command: the camera takes none
};

class SimCamera : public UsbFunction {
 public:
  struct Config {
    int variant = 0;  // 0 "C", 1 "D", 2 "B"
    int sensorIndex = 0;
    uint16_t firmware = 0x0208;
    int bayerPhase = 0;
    bool detects50Hz = true;
  };

  static constexpr uint8_t kFrameEndpoint = 0x82;
  static constexpr uint8_t kCommandEndpoint = 0x03;
  static constexpr uint8_t kReplyEndpoint = 0x84;

  explicit SimCamera(const Config& config);

  std::vector<uint8_t> deviceDescriptor() override;
  std::vector<uint8_t> configurationDescriptor() override;
  UsbResult bulkOut(uint8_t endpoint, const uint8_t* data, size_t length) override;
  UsbResult bulkIn(uint8_t endpoint, uint8_t* data, size_t maxLength, size_t* transferred) override;
  void pipeAborted(uint8_t endpoint) override;

  void setFaults(const CameraFaults& faults);
  void setDownloadData(std::vector<uint8_t> data);
  // Films this still picture (R, G, B a pixel, top-down) instead of the moving scene while the
  // frame size is its size.
  void setStillPicture(int width, int height, std::vector<uint8_t> rgb);

  // What the camera was told and what it sent.
  std::vector<std::pair<uint8_t, uint8_t>> commands();
  int countCommand(uint8_t code);
  std::vector<SensorBus::Write> sensorWrites();
  uint8_t sensorRegister(uint8_t reg);
  int framesSent();
  bool streaming();
  bool compressed();
  int quality();
  int frameWidth();
  int frameHeight();
  // The Bayer planes of the last frames sent, oldest first.
  std::vector<std::vector<uint8_t>> recentPlanes();

 private:
  void command(uint8_t code, uint8_t value);
  uint8_t readRegister(uint8_t reg);
  void latchFrame();
  std::vector<uint8_t> buildFrame();

  Config config_;
  std::mutex mutex_;
  CameraFaults faults_;
  SensorBus sensor_;
  std::vector<std::pair<uint8_t, uint8_t>> log_;
  std::deque<uint8_t> replies_;
  int64_t busyUntil_ = 0;
  bool wide_ = true;  // 640-wide mode
  bool streaming_ = false;
  uint8_t streamConfig_ = 0x80;
  bool frameRequested_ = false;
  int64_t frameDue_ = 0;
  int64_t lastFrameTime_ = -400000;
  std::vector<uint8_t> frame_;  // the frame on the frame pipe
  size_t frameSent_ = 0;
  bool frameAnnounced_ = false;
  uint32_t frameIndex_ = 0;
  int framesSent_ = 0;
  std::deque<std::vector<uint8_t>> planes_;
  std::vector<uint8_t> download_;
  int stillWidth_ = 0, stillHeight_ = 0;
  std::vector<uint8_t> still_;
  size_t downloadSent_ = 0;
};
