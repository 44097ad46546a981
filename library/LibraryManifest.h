#pragma once

#include <QByteArray>

#include <optional>
#include <vector>

#include "library/OverlayLibraryItem.h"

namespace vidlark::library {

// The stored pair of entries and folders, both in display order.
struct LibraryManifest {
  std::vector<OverlayLibraryItem> items;
  std::vector<OverlayFolder> folders;

  bool operator==(const LibraryManifest&) const = default;

  // Compact UTF-8 JSON with the keys in their fixed order ("items" then "folders"; per item "id", "fileName",
  // "displayName", "kind", then the optional keys only when set).
  QByteArray encode() const;

  enum class Form { current, older };
  struct Decoded;
  // The object form, or else the older form (a bare array of items, no folders); none when neither decodes.
  static std::optional<Decoded> decode(const QByteArray& data);
};

struct LibraryManifest::Decoded {
  LibraryManifest manifest;
  Form form = Form::current;
};

}  // namespace vidlark::library
