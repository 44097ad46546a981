#pragma once

#include <QByteArray>
#include <QVariant>

#include <optional>

namespace vidlark::desktop {

// Reads an XML property list (the format of a bundle's Info.plist): dict -> QVariantMap, array -> QVariantList,
// string -> QString, integer -> qint64, real -> double, true/false -> bool, data -> QByteArray, date -> QString as
// written. Nothing when the text is not a well-formed XML property list (a binary one included). A document that
// declares entities, or refers to one that is not predefined, is refused: nothing is expanded or fetched.
std::optional<QVariant> readPropertyList(const QByteArray& xml);

}  // namespace vidlark::desktop
