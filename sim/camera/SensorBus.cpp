/*
 * Compares each pair of line levels with the previous pair: SDA changing while SCL stays high
 * starts or stops a transaction, and a rising SCL samples one bit. Every ninth clock is the
 * acknowledge and carries no data. Finished bytes select, write or read a sensor register.
 */
#include "sim/camera/SensorBus.h"

void SensorBus::setLines(uint8_t levels) {
  bool sda = (levels & 2) != 0;
  bool scl = (levels & 1) != 0;
  if (scl_ && scl && sda_ && !sda) {  // start (or repeated start)
    active_ = true;
    bits_ = 0;
    shift_ = 0;
    bytes_.clear();
  } else if (scl_ && scl && !sda_ && sda) {  // stop
    active_ = false;
  } else if (active_ && !scl_ && scl) {  // rising clock: sample a bit
    if (bits_ < 8) {
      shift_ = static_cast<uint8_t>((shift_ << 1) | (sda ? 1 : 0));
      if (++bits_ == 8) byteReceived(shift_);
    } else {
      bits_ = 0;  // acknowledge clock
      shift_ = 0;
    }
  }
  sda_ = sda;
  scl_ = scl;
}

void SensorBus::byteReceived(uint8_t b) {
  bytes_.push_back(b);
  if (bytes_.size() == 1) {
    if ((b & 1) && (b & 0xFE) == kSensorAddress) {  // read: the sensor answers from its pointer
      lastRead_ = registers_[pointer_];
      ++reads_;
    }
    return;
  }
  if ((bytes_[0] & 0xFE) != kSensorAddress || (bytes_[0] & 1)) return;
  if (bytes_.size() == 2) {
    // The pointer outlasts the stop, so a later read answers from it.
    pointer_ = b;
  } else if (bytes_.size() == 3) {
    registers_[pointer_] = b;
    writes_.push_back(Write{bytes_[0], pointer_, b});
  }
}
