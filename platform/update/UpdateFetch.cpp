/*
 * Builds the one fetch policy used by every updater request, and maps fetch results to the
 * updater's messages.
 */
#include "platform/update/UpdateFetch.h"

#include "platform/update/UpdateTexts.h"

namespace vidlark::update {

net::FetchPolicy updateFetchPolicy(const UpdateConfiguration& configuration, qint64 maxBytes,
                                   std::chrono::milliseconds timeLimit) {
  net::FetchPolicy policy;
  policy.schemes = net::FetchPolicy::Schemes::httpsOnly;
  policy.maxRedirects = 5;
  policy.maxBodyBytes = maxBytes;
  policy.totalTimeout = timeLimit;
  policy.extraCaCertificates = configuration.extraCaCertificates;
  policy.keepsCookiesAndCredentials = true;
  return policy;
}

std::optional<QString> updateFetchError(const net::FetchResult& result) {
  using Kind = net::FetchFailure::Kind;
  if (result.failure) {
    // Each failure kind with its own message returns here; a transport failure falls through, so
    // an HTTP error status is reported in its place.
    switch (result.failure->kind) {
      case Kind::refusedAddress:
        return UpdateTexts::insecureAddress();
      case Kind::refusedRedirect:
        return UpdateTexts::insecureRedirect();
      case Kind::tooManyRedirects:
        return UpdateTexts::tooManyRedirects();
      case Kind::tooLarge:
        return UpdateTexts::tooLarge();
      case Kind::timedOut:
        return UpdateTexts::timedOut();
      case Kind::cancelled:
        return UpdateTexts::cancelled();
      case Kind::refusedBySink:
        // A sink's refusal already carries its own message, such as the installer's write error,
        // so that message is passed on unchanged.
        return result.failure->detail;
      case Kind::transport:
        break;
    }
  }
  // A server that answered with an error status is reported as that status, not as unreachable.
  if (result.httpStatus != 0 && !result.isSuccessStatus()) {
    return UpdateTexts::httpStatus(result.httpStatus);
  }
  if (result.failure) {
    return UpdateTexts::networkError(result.failure->detail);
  }
  // With no failure and either a success status or no status at all, the answer counts as whole.
  return std::nullopt;
}

}  // namespace vidlark::update
