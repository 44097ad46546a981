#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dispatch/HelperThread.h"

namespace vidlark {

// Copies `rows` rows of `rowBytes` bytes, each side at its own stride, where one side is a shared file mapping.
// Another process may cut that file short at any moment; touching its pages past the new end raises SIGBUS,
// which is caught here for this thread's copy only (any other bus error goes on to the handler that was there
// before). False when the copy was cut off: the destination then holds only part of the rows. With a helper, the
// lower half of the rows is copied on its thread (guarded the same way) while the caller copies the upper half.
bool copyMappedRows(std::uint8_t* destination, std::size_t destinationStride, const std::uint8_t* source,
                    std::size_t sourceStride, std::size_t rowBytes, std::size_t rows,
                    dispatch::HelperThread* helper = nullptr);

}  // namespace vidlark
