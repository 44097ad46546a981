// The settings file is on disk, where anything may have written it.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzCheck.h"
#include "platform/settings/SettingsFile.h"

using vidlark::settings::SettingsFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto decoded =
      SettingsFile::decode(QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  if (!decoded.error.isEmpty()) {
    FUZZ_CHECK(decoded.values.isEmpty());
    return 0;
  }
  // What is saved loads back as the same values of the same types.
  const auto again = SettingsFile::decode(SettingsFile::encode(decoded.values));
  FUZZ_CHECK(again.error.isEmpty());
  FUZZ_CHECK(again.values.size() == decoded.values.size());
  for (auto it = decoded.values.constBegin(); it != decoded.values.constEnd(); ++it) {
    const auto found = again.values.constFind(it.key());
    FUZZ_CHECK(found != again.values.constEnd());
    FUZZ_CHECK(vidlark::settings::sameValue(*found, it.value()));
  }
  return 0;
}
