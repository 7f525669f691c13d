// What a device on the simulated bus implements: its descriptors and its bulk endpoints.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

enum class UsbResult { Ok, Nak, Stall };

class UsbFunction {
 public:
  virtual ~UsbFunction() = default;
  virtual std::vector<uint8_t> deviceDescriptor() = 0;
  virtual std::vector<uint8_t> configurationDescriptor() = 0;
  // Ok (all bytes taken) or Stall.
  virtual UsbResult bulkOut(uint8_t endpoint, const uint8_t* data, size_t length) = 0;
  // Ok with up to maxLength bytes, Nak (nothing to send yet) or Stall.
  virtual UsbResult bulkIn(uint8_t endpoint, uint8_t* data, size_t maxLength, size_t* transferred) = 0;
  virtual void pipeAborted(uint8_t) {}
  virtual void pipeReset(uint8_t) {}
};
