#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace vidlark::library {

enum class OverlayLibraryItemKind { image, video };

QString rawValue(OverlayLibraryItemKind kind);
std::optional<OverlayLibraryItemKind> overlayLibraryItemKind(const QString& raw);

// One library entry. A referenced video (kind video, empty fileName, originalPath set) is played where it lies and
// is never copied, deleted or counted by the library.
struct OverlayLibraryItem {
  QUuid id;
  QString fileName;
  QString displayName;
  OverlayLibraryItemKind kind = OverlayLibraryItemKind::image;
  std::optional<QString> posterFileName;
  std::optional<QString> originalPath;
  std::optional<QUuid> folderID;

  bool isReferencedVideo() const {
    return kind == OverlayLibraryItemKind::video && fileName.isEmpty() && originalPath.has_value();
  }

  bool operator==(const OverlayLibraryItem&) const = default;
};

// One folder; folders do not nest and an entry lies in at most one.
struct OverlayFolder {
  QUuid id;
  QString name;

  bool operator==(const OverlayFolder&) const = default;
};

// The upper-case 36-character form that names an entry's files, e.g. "6F9619FF-8B86-D011-B42D-00C04FC964FF".
QString idString(const QUuid& id);

// Accepts exactly the hyphenated 36-character form, in either case; anything else (braces, other lengths) is none.
std::optional<QUuid> parseIdString(const QString& text);

// A name stored in the manifest must stay inside the library folder: one path component, never "." or "..".
bool isSingleFileName(const QString& name);

}  // namespace vidlark::library
