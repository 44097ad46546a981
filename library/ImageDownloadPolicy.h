#pragma once

#include <chrono>

#include "platform/net/FetchPolicy.h"

namespace vidlark::library {

// The library's image downloads: http and https (redirects too, at most ten, never from https down to http),
// certificates checked against the system's roots, no cookies or credentials, at most 50 MB, and at most 20 seconds
// without data or a minute in all.
inline net::FetchPolicy imageDownloadPolicy() {
  net::FetchPolicy policy;
  policy.schemes = net::FetchPolicy::Schemes::httpOrHttps;
  policy.maxRedirects = 10;
  policy.maxBodyBytes = 50LL * 1024 * 1024;
  policy.idleTimeout = std::chrono::seconds(20);
  policy.totalTimeout = std::chrono::seconds(60);
  policy.keepsCookiesAndCredentials = false;
  return policy;
}

}  // namespace vidlark::library
