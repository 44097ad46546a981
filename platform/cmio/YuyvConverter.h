#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/dispatch/HelperThread.h"

namespace vidlark::cmio {

// BGRA (alpha ignored) to packed YUYV 4:2:2: BT.601 coefficients, limited range (Y 16..235, Cb/Cr 16..240), the
// encoding call programs assume for a webcam's YUYV. Each pair of pixels shares the chroma of their average.
// The width must be even.
void convertBgraToYuyv(const std::uint8_t* source, std::size_t sourceBytesPerRow, std::uint8_t* destination,
                       std::size_t destinationBytesPerRow, int width, int height);

// convertBgraToYuyv() on two threads: the caller converts the upper half of the rows while the helper thread
// converts the lower half (rows are independent, so the bytes are the same). The helper is the one given (shared
// with the step that filled the rows, so that each half is converted where it was written) or one of the
// converter's own; making that one throws std::system_error when the system gives no thread. Without a helper
// (a null one given) the caller converts every row.
class YuyvConverter {
 public:
  YuyvConverter();
  explicit YuyvConverter(std::shared_ptr<dispatch::HelperThread> helper);

  void convert(const std::uint8_t* source, std::size_t sourceBytesPerRow, std::uint8_t* destination,
               std::size_t destinationBytesPerRow, int width, int height) const;

 private:
  std::shared_ptr<dispatch::HelperThread> helper_;
};

}  // namespace vidlark::cmio
