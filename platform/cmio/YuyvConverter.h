#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace vidlark::cmio {

// BGRA (alpha ignored) to packed YUYV 4:2:2: BT.601 coefficients, limited range (Y 16..235, Cb/Cr 16..240), the
// encoding call programs assume for a webcam's YUYV. Each pair of pixels shares the chroma of their average.
// The width must be even.
void convertBgraToYuyv(const std::uint8_t* source, std::size_t sourceBytesPerRow, std::uint8_t* destination,
                       std::size_t destinationBytesPerRow, int width, int height);

// convertBgraToYuyv() on two threads: the caller converts the upper half of the rows while a helper thread of the
// converter's own converts the lower half (rows are independent, so the bytes are the same). The helper waits idle
// between frames and is joined when the converter goes. One frame at a time: convert() is not reentrant.
class YuyvConverter {
 public:
  YuyvConverter();
  ~YuyvConverter();
  YuyvConverter(const YuyvConverter&) = delete;
  YuyvConverter& operator=(const YuyvConverter&) = delete;

  void convert(const std::uint8_t* source, std::size_t sourceBytesPerRow, std::uint8_t* destination,
               std::size_t destinationBytesPerRow, int width, int height);

 private:
  struct Rows {
    const std::uint8_t* source = nullptr;
    std::size_t sourceBytesPerRow = 0;
    std::uint8_t* destination = nullptr;
    std::size_t destinationBytesPerRow = 0;
    int width = 0;
    int height = 0;
  };
  void helperLoop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  Rows job_;
  bool pending_ = false;
  bool stopping_ = false;
  std::thread helper_;  // last: started once the state it reads is set up
};

}  // namespace vidlark::cmio
