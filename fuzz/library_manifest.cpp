// The library manifest comes from disk, where anything may have written it.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzCheck.h"
#include "library/LibraryManifest.h"

using vidlark::library::LibraryManifest;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto decoded = LibraryManifest::decode(
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  if (!decoded) {
    return 0;
  }
  // Every file name that a manifest hands to the store stays inside the library folder.
  for (const auto& item : decoded->manifest.items) {
    FUZZ_CHECK(vidlark::library::isSingleFileName(item.fileName));
    FUZZ_CHECK(!item.posterFileName || vidlark::library::isSingleFileName(*item.posterFileName));
  }
  // What we write reads back as the same lists.
  const auto again = LibraryManifest::decode(decoded->manifest.encode());
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->form == LibraryManifest::Form::current);
  FUZZ_CHECK(again->manifest == decoded->manifest);
  return 0;
}
