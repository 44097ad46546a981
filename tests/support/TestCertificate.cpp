/*
 * Builds a self-signed P-256 certificate with OpenSSL entirely in memory, then hands it and its
 * key to Qt as PEM text. OpenSSL objects are held in unique_ptrs bound to their matching free
 * functions, so a throw from check part way through still releases everything made so far.
 * serverConfiguration() only packs what make() produced for a server socket.
 */
#include "tests/support/TestCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace vidlark::test {

namespace {

// Turns an OpenSSL free function, given as a template argument, into a unique_ptr deleter.
template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* p) const {
    Free(p);
  }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free>>;

// Points at the bytes written so far into a memory BIO; the QByteArray constructor copies them, so
// the result outlives the BIO.
QByteArray bioBytes(BIO* bio) {
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  return QByteArray(data, static_cast<qsizetype>(length));
}

void check(bool ok, const char* what) {
  if (!ok) {
    throw std::runtime_error(std::string("TestCertificate: ") + what);
  }
}

}  // namespace

TestCertificate TestCertificate::make() {
  PKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  check(key != nullptr, "key generation");
  Cert cert(X509_new());
  check(cert != nullptr, "X509_new");
  // The value 2 means an X.509 v3 certificate, which the extensions added below require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  // Valid from an hour before now until a day after, so a small clock difference does not reject
  // it.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer equals subject, which makes the certificate self-signed.
  X509_set_issuer_name(cert.get(), name);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The certificate is both issuer and subject here, so extension values that refer to the issuer
  // resolve to itself.
  X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
  for (const auto& [nid, value] :
       {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "extension");
    X509_add_ext(cert.get(), extension, -1);
    // X509_add_ext stores its own copy, so the extension made in this round is freed at once.
    X509_EXTENSION_free(extension);
  }
  check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signing");

  Bio certBio(BIO_new(BIO_s_mem()));
  Bio keyBio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(certBio.get(), cert.get());
  PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);

  TestCertificate result;
  result.certificate = QSslCertificate(bioBytes(certBio.get()), QSsl::Pem);
  result.privateKey = QSslKey(bioBytes(keyBio.get()), QSsl::Ec, QSsl::Pem);
  // A null certificate or key here means Qt could not parse the PEM text OpenSSL wrote.
  check(!result.certificate.isNull() && !result.privateKey.isNull(), "PEM round trip");
  return result;
}

QSslConfiguration TestCertificate::serverConfiguration() const {
  QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
  configuration.setLocalCertificate(certificate);
  configuration.setPrivateKey(privateKey);
  // The server does not ask connecting clients for certificates.
  configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
  return configuration;
}

}  // namespace vidlark::test
