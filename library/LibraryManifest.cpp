/*
 * Reads and writes the library manifest: JSON with an items array and a folders array. Encoding
 * builds the text byte by byte so members keep a fixed order and unset optional members are left
 * out. Decoding is all or nothing. One malformed item or folder, an unknown kind, an id that does
 * not parse, or a file name with a path in it rejects the whole file. A bare top-level array of
 * items is also read; it is marked as the older form and gives no folders.
 */
#include "library/LibraryManifest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace vidlark::library {

namespace {

// QJsonObject sorts its keys, so the manifest is written by hand to keep the order readers of the file expect.
void appendString(QByteArray& out, const QString& text) {
  // The string is escaped byte by byte over its UTF-8 form. Bytes of 0x80 and above, the parts of
  // non-ASCII characters, are copied unchanged, so the output stays UTF-8.
  out += '"';
  const QByteArray utf8 = text.toUtf8();
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '/':
        // Escaped as the usual encoder default does; readers take either form.
        out += "\\/";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20) {
          static constexpr char hex[] = "0123456789abcdef";
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xf];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

// Every member except the first of an object is preceded by a comma. The key is written as given,
// without escaping.
void appendMember(QByteArray& out, const char* key, const QString& value, bool first = false) {
  if (!first) {
    out += ',';
  }
  out += '"';
  out += key;
  out += "\":";
  appendString(out, value);
}

void appendItem(QByteArray& out, const OverlayLibraryItem& item) {
  out += '{';
  // Members are written in this order: id, fileName, displayName and kind, then the optional ones.
  appendMember(out, "id", idString(item.id), true);
  appendMember(out, "fileName", item.fileName);
  appendMember(out, "displayName", item.displayName);
  appendMember(out, "kind", rawValue(item.kind));
  // Unset optional members are left out, and decodeItem reads their absence back as unset.
  if (item.posterFileName) {
    appendMember(out, "posterFileName", *item.posterFileName);
  }
  if (item.originalPath) {
    appendMember(out, "originalPath", *item.originalPath);
  }
  if (item.folderID) {
    appendMember(out, "folderID", idString(*item.folderID));
  }
  out += '}';
}

// A required string member: absent, null or of another type fails.
std::optional<QString> requiredString(const QJsonObject& object, const char* key) {
  const QJsonValue value = object.value(QLatin1String(key));
  if (!value.isString()) {
    return std::nullopt;
  }
  return value.toString();
}

// An optional string member: absent or null is "not set" (outer value present, inner none); another type fails.
std::optional<std::optional<QString>> optionalString(const QJsonObject& object, const char* key) {
  const QJsonValue value = object.value(QLatin1String(key));
  if (value.isUndefined() || value.isNull()) {
    return std::optional<QString>{};
  }
  if (!value.isString()) {
    return std::nullopt;
  }
  return std::optional<QString>{value.toString()};
}

std::optional<OverlayLibraryItem> decodeItem(const QJsonValue& value) {
  if (!value.isObject()) {
    return std::nullopt;
  }
  const QJsonObject object = value.toObject();
  const auto id = requiredString(object, "id");
  const auto fileName = requiredString(object, "fileName");
  const auto displayName = requiredString(object, "displayName");
  // Any missing required member rejects the item.
  if (!id || !fileName || !displayName) {
    return std::nullopt;
  }
  OverlayLibraryItem item;
  const auto parsedID = parseIdString(*id);
  if (!parsedID) {
    return std::nullopt;
  }
  item.id = *parsedID;
  item.fileName = *fileName;
  item.displayName = *displayName;

  // A missing or null kind leaves item.kind at its default. A kind that is present but not
  // recognised rejects the item.
  const auto kindText = optionalString(object, "kind");
  if (!kindText) {
    return std::nullopt;
  }
  if (*kindText) {
    const auto kind = overlayLibraryItemKind(**kindText);
    if (!kind) {
      return std::nullopt;
    }
    item.kind = *kind;
  }

  const auto poster = optionalString(object, "posterFileName");
  const auto originalPath = optionalString(object, "originalPath");
  const auto folderText = optionalString(object, "folderID");
  // An optional member that is present but not a string rejects the item.
  if (!poster || !originalPath || !folderText) {
    return std::nullopt;
  }
  item.posterFileName = *poster;
  item.originalPath = *originalPath;
  // A folder id that is present must parse as an id.
  if (*folderText) {
    const auto folderID = parseIdString(**folderText);
    if (!folderID) {
      return std::nullopt;
    }
    item.folderID = *folderID;
  }

  // Names are joined to the library folder; a hand-edited "../x" must not reach outside it.
  if (!isSingleFileName(item.fileName) || (item.posterFileName && !isSingleFileName(*item.posterFileName))) {
    return std::nullopt;
  }
  return item;
}

std::optional<OverlayFolder> decodeFolder(const QJsonValue& value) {
  if (!value.isObject()) {
    return std::nullopt;
  }
  const QJsonObject object = value.toObject();
  const auto id = requiredString(object, "id");
  const auto name = requiredString(object, "name");
  if (!id || !name) {
    return std::nullopt;
  }
  const auto parsedID = parseIdString(*id);
  if (!parsedID) {
    return std::nullopt;
  }
  // Only id and name are read; any other member of a folder object is ignored.
  return OverlayFolder{*parsedID, *name};
}

std::optional<std::vector<OverlayLibraryItem>> decodeItems(const QJsonArray& array) {
  std::vector<OverlayLibraryItem> items;
  items.reserve(static_cast<std::size_t>(array.size()));
  for (const QJsonValue& value : array) {
    auto item = decodeItem(value);
    if (!item) {
      // One bad item fails the whole list; it is not skipped.
      return std::nullopt;
    }
    items.push_back(std::move(*item));
  }
  return items;
}

}  // namespace

QByteArray LibraryManifest::encode() const {
  QByteArray out;
  // This is only a capacity guess: for example, 10 items and 2 folders reserve 64 + 1600 + 128 =
  // 1792 bytes, and longer text simply grows the array.
  out.reserve(static_cast<qsizetype>(64 + items.size() * 160 + folders.size() * 64));
  out += "{\"items\":[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    appendItem(out, items[i]);
  }
  out += "],\"folders\":[";
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    out += '{';
    // Each folder is written with id first, then name.
    appendMember(out, "id", idString(folders[i].id), true);
    appendMember(out, "name", folders[i].name);
    out += '}';
  }
  out += "]}";
  return out;
}

std::optional<LibraryManifest::Decoded> LibraryManifest::decode(const QByteArray& data) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(data, &error);
  // Text that is not valid JSON fails outright.
  if (error.error != QJsonParseError::NoError) {
    return std::nullopt;
  }
  if (document.isObject()) {
    const QJsonObject object = document.object();
    const QJsonValue items = object.value(QLatin1String("items"));
    const QJsonValue folders = object.value(QLatin1String("folders"));
    // Both arrays must be present, even when they are empty.
    if (!items.isArray() || !folders.isArray()) {
      return std::nullopt;
    }
    auto decodedItems = decodeItems(items.toArray());
    if (!decodedItems) {
      return std::nullopt;
    }
    Decoded decoded;
    decoded.manifest.items = std::move(*decodedItems);
    // Folders are checked one by one, and, as with items, any bad one fails the whole manifest.
    for (const QJsonValue& value : folders.toArray()) {
      auto folder = decodeFolder(value);
      if (!folder) {
        return std::nullopt;
      }
      decoded.manifest.folders.push_back(std::move(*folder));
    }
    return decoded;
  }
  // A bare array is the older form: it is read as items only, and no folders are read.
  if (document.isArray()) {
    auto decodedItems = decodeItems(document.array());
    if (!decodedItems) {
      return std::nullopt;
    }
    Decoded decoded;
    decoded.manifest.items = std::move(*decodedItems);
    decoded.form = Form::older;
    return decoded;
  }
  // A top-level value that is neither an object nor an array fails.
  return std::nullopt;
}

}  // namespace vidlark::library
