// Info.plist files are read from the application's tree and from every extension bundle found in it.

#include <QByteArray>
#include <QVariant>

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzCheck.h"
#include "platform/desktop/PropertyList.h"

namespace {

// Only the property-list value types come out, however deep.
bool holdsOnlyListTypes(const QVariant& value, int depth = 0) {
  FUZZ_CHECK(depth < 100000);
  switch (value.typeId()) {
    case QMetaType::QVariantMap:
      for (const QVariant& item : value.toMap()) {
        if (!holdsOnlyListTypes(item, depth + 1)) {
          return false;
        }
      }
      return true;
    case QMetaType::QVariantList:
      for (const QVariant& item : value.toList()) {
        if (!holdsOnlyListTypes(item, depth + 1)) {
          return false;
        }
      }
      return true;
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
    case QMetaType::QByteArray:
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::optional<QVariant> value = vidlark::desktop::readPropertyList(bytes);
  if (value) {
    FUZZ_CHECK(holdsOnlyListTypes(*value));
  }
  return 0;
}
