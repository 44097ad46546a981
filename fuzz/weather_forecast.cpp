// The forecast service's reply comes from a web service.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzCheck.h"
#include "lowerthird/OpenMeteoResponse.h"

using vidlark::lowerthird::JsonDecodeError;
using vidlark::lowerthird::OpenMeteoResponse;

// Feeds arbitrary bytes, wrapped without copying, to OpenMeteoResponse::decode and requires that
// any JsonDecodeError it returns carries a non-empty description; successful decodes are
// discarded.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto decoded = OpenMeteoResponse::decode(
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  if (const auto* error = std::get_if<JsonDecodeError>(&decoded)) {
    FUZZ_CHECK(!error->description.isEmpty());
  }
  return 0;
}
