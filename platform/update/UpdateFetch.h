#pragma once

#include <QString>

#include <chrono>
#include <optional>

#include "platform/net/FetchPolicy.h"
#include "platform/net/FetchResult.h"
#include "platform/update/UpdateConfiguration.h"

namespace vidlark::update {

// The updater's rule for every request: https only, redirects too (at most five), certificates checked against the
// system's roots and the configuration's extra ones, a byte cap and a total time limit.
net::FetchPolicy updateFetchPolicy(const UpdateConfiguration& configuration, qint64 maxBytes,
                                   std::chrono::milliseconds timeLimit);

// Why a request of the updater failed, in the updater's words; none for a whole answer with a 2xx status.
std::optional<QString> updateFetchError(const net::FetchResult& result);

}  // namespace vidlark::update
