#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace vidlark::update {

// Checks detached Ed25519 signatures against a list of trusted public keys (more than one, so keys can rotate).
class SignatureVerifier {
 public:
  // Raw 32-byte public keys; keys of another size are ignored.
  explicit SignatureVerifier(QList<QByteArray> publicKeys);

  // Base64 strings (as kept in the build settings) to raw keys; entries that do not decode to 32 bytes are dropped.
  static QList<QByteArray> decodeKeys(const QStringList& base64Keys);

  bool hasKeys() const { return !keys_.isEmpty(); }
  // True when any trusted key verifies the 64-byte signature over exactly these bytes.
  bool verify(const QByteArray& message, const QByteArray& signature) const;

 private:
  QList<QByteArray> keys_;
};

}  // namespace vidlark::update
