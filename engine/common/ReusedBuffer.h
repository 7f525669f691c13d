// Working memory that a thread keeps from one call to the next: grown when a call needs more,
// never cleared (every value is written before it is read), so that a frame no larger than the
// last takes no new pages. Each use of it keeps its own thread_local instance.
#pragma once
#include <cstddef>
#include <memory>
#include <new>

template <typename T>
class ReusedBuffer {
 public:
  // Room for n values, or null when the memory cannot be had.
  T* Get(size_t n) {
    if (n > capacity_) {
      data_.reset();
      capacity_ = 0;
      data_.reset(new (std::nothrow) T[n]);
      if (!data_) return nullptr;
      capacity_ = n;
    }
    return data_.get();
  }

 private:
  size_t capacity_ = 0;
  std::unique_ptr<T[]> data_;
};
