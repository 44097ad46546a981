#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vidlark::net {

// Why a GET brought no complete response.
struct FetchFailure {
  enum class Kind {
    refusedAddress,    // not an absolute address with a host in a scheme the policy allows; nothing was sent
    refusedRedirect,   // a redirect to an address the policy does not allow
    tooManyRedirects,  // more redirects than the policy allows
    tooLarge,          // the body is (or was declared) larger than the cap
    timedOut,          // the total or the idle limit passed
    cancelled,         // stopped by Fetcher::abortAll
    refusedBySink,     // the chunk sink of a streamed GET refused a chunk
    transport,         // the connection failed, TLS included
  };

  Kind kind = Kind::transport;
  QString detail;  // transport: the system's description; refusedBySink: the sink's own text; else empty
};

// What one GET brought back. The body is that of the final answer, whatever its HTTP status; a failure never comes
// with a body, so a cut-off body is never mistaken for a whole one.
struct FetchResult {
  int httpStatus = 0;  // the last status received; 0 when none was
  QByteArray body;     // empty for a streamed GET
  std::optional<FetchFailure> failure;

  bool isComplete() const { return !failure.has_value(); }
  bool isSuccessStatus() const { return httpStatus >= 200 && httpStatus <= 299; }
};

}  // namespace vidlark::net
