/*
 * Builds the shared fetch rule for the bar's outside sources and turns a finished fetch into an
 * optional readable problem. sourceFetchProblem looks at the transport failure first, through
 * sourceFetchError, and only then at the HTTP status.
 */
#include "lowerthird/SourceFetch.h"

#include <chrono>

#include "lowerthird/LowerThirdTexts.h"

namespace vidlark::lowerthird {

net::FetchPolicy sourceFetchPolicy(qint64 maxBodyBytes) {
  net::FetchPolicy policy;
  policy.schemes = net::FetchPolicy::Schemes::httpOrHttps;
  policy.maxRedirects = 50;
  policy.maxBodyBytes = maxBodyBytes;
  policy.totalTimeout = std::chrono::seconds(60);
  policy.keepsCookiesAndCredentials = true;
  return policy;
}

QString sourceFetchError(const net::FetchFailure& failure) {
  using Kind = net::FetchFailure::Kind;
  switch (failure.kind) {
    case Kind::refusedAddress:
      return QString::fromUtf8(texts::kInvalidURL);
    case Kind::refusedRedirect:
      return QString::fromUtf8(texts::kInsecureRedirect);
    case Kind::tooManyRedirects:
      return QString::fromUtf8(texts::kTooManyRedirects);
    case Kind::tooLarge:
      return QString::fromUtf8(texts::kResponseTooLarge);
    case Kind::timedOut:
      return QString::fromUtf8(texts::kRequestTimedOut);
    // Cancellation, a sink's refusal and transport errors have no text of their own, so they fall
    // through to the failure's own detail string.
    case Kind::cancelled:
    case Kind::refusedBySink:
    case Kind::transport:
      break;
  }
  return failure.detail;
}

std::optional<QString> sourceFetchProblem(const net::FetchResult& result) {
  if (result.failure) {
    return sourceFetchError(*result.failure);
  }
  // A status of zero is not judged here: with no failure and no status, the result counts as an
  // answer.
  if (result.httpStatus != 0 && !result.isSuccessStatus()) {
    return QString::fromUtf8(texts::kHTTPStatusPrefix.data(), static_cast<qsizetype>(texts::kHTTPStatusPrefix.size())) +
           QString::number(result.httpStatus);
  }
  return std::nullopt;
}

}  // namespace vidlark::lowerthird
