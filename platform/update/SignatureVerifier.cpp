/*
 * Verifies Ed25519 detached signatures with OpenSSL, trying each stored key in turn. The
 * constructor keeps only 32-byte keys, and decodeKeys turns base64 text into such keys, so
 * verifyWithKey can always pass a fixed length of 32 to OpenSSL. verify rejects any signature that
 * is not 64 bytes long before it tries a key, and it succeeds as soon as one key accepts.
 */
#include "platform/update/SignatureVerifier.h"

#include <openssl/evp.h>

#include <memory>

namespace vidlark::update {

namespace {

constexpr qsizetype kKeyBytes = 32;
constexpr qsizetype kSignatureBytes = 64;

// These deleters let unique_ptr release the OpenSSL key and context on every return path,
// including the early failures.
struct PKeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Builds a one-shot verify context with no digest, because Ed25519 hashes internally and is used
// through EVP_DigestVerify over the whole message; any OpenSSL failure reads as not verified.
bool verifyWithKey(const QByteArray& key, const QByteArray& message, const QByteArray& signature) {
  std::unique_ptr<EVP_PKEY, PKeyFree> publicKey(EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.constData()), kKeyBytes));
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> context(EVP_MD_CTX_new());
  if (!publicKey || !context) {
    return false;
  }
  if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) != 1) {
    return false;
  }
  return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                          static_cast<size_t>(signature.size()),
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<size_t>(message.size())) == 1;
}

}  // namespace

SignatureVerifier::SignatureVerifier(QList<QByteArray> publicKeys) {
  // Iterating by non-const reference lets each accepted key be moved out of the by-value list
  // instead of copied.
  for (QByteArray& key : publicKeys) {
    if (key.size() == kKeyBytes) {
      keys_.append(std::move(key));
    }
  }
}

QList<QByteArray> SignatureVerifier::decodeKeys(const QStringList& base64Keys) {
  QList<QByteArray> keys;
  for (const QString& text : base64Keys) {
    const auto decoded =
        QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The result converts to false on any base64 error, so a malformed entry is dropped just like
    // one of the wrong length; surrounding whitespace is trimmed first.
    if (decoded && decoded.decoded.size() == kKeyBytes) {
      keys.append(decoded.decoded);
    }
  }
  return keys;
}

bool SignatureVerifier::verify(const QByteArray& message, const QByteArray& signature) const {
  if (signature.size() != kSignatureBytes) {
    return false;
  }
  for (const QByteArray& key : keys_) {
    if (verifyWithKey(key, message, signature)) {
      return true;
    }
  }
  return false;
}

}  // namespace vidlark::update
