// The camera's bit-banged I2C lines (SDA, SCL written through one controller register) decoded
// into transactions with the image sensor's register file.
#pragma once
#include <cstdint>
#include <vector>

class SensorBus {
 public:
  static constexpr uint8_t kSensorAddress = 0x60;

  struct Write {
    uint8_t slave, reg, value;
  };

  // Levels after one write of the line register: bit 1 = SDA, bit 0 = SCL.
  void setLines(uint8_t levels);
  // The byte the last read transaction clocked out.
  uint8_t lastReadByte() const { return lastRead_; }
  uint8_t sensorRegister(uint8_t reg) const { return registers_[reg]; }
  void setSensorRegister(uint8_t reg, uint8_t value) { registers_[reg] = value; }
  const std::vector<Write>& writes() const { return writes_; }
  int reads() const { return reads_; }

 private:
  void byteReceived(uint8_t b);

  bool sda_ = true, scl_ = true;
  bool active_ = false;
  int bits_ = 0;       // bits of the current byte, 8 = acknowledge clock next
  uint8_t shift_ = 0;
  std::vector<uint8_t> bytes_;  // bytes of the current transaction
  uint8_t pointer_ = 0;         // sensor register addressed
  uint8_t lastRead_ = 0;
  int reads_ = 0;
  uint8_t registers_[256] = {};
  std::vector<Write> writes_;
};
