// The frame state record is read by the camera extension from a file that another process writes.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzCheck.h"
#include "shared/FrameState.h"

using vidlark::FrameState;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto state = FrameState::decode({data, size});
  FUZZ_CHECK(state.has_value() == (size == FrameState::encodedSize));
  if (state) {
    const auto bytes = state->encoded();
    FUZZ_CHECK(std::equal(bytes.begin(), bytes.end(), data));
  }
  return 0;
}
