#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

#include "platform/net/FetchPolicy.h"
#include "platform/net/FetchResult.h"

namespace vidlark::lowerthird {

inline constexpr qint64 kWeatherBodyLimit = 1 << 20;
inline constexpr qint64 kFeedBodyLimit = 10 << 20;

// The rule for the bar's outside sources (weather, feeds): http and https, redirects as a browser follows them but
// never from https down to http, certificates checked against the system's roots, a body cap and a minute for the
// whole transfer.
net::FetchPolicy sourceFetchPolicy(qint64 maxBodyBytes);

// The readable reason a source's request brought no complete answer, shown after the feature's own prefix.
QString sourceFetchError(const net::FetchFailure& failure);

// Why a request gave no answer to read: its failure, or a status outside 2xx (an error page's body is not the
// answer); none for a complete 2xx answer.
std::optional<QString> sourceFetchProblem(const net::FetchResult& result);

}  // namespace vidlark::lowerthird
