/*
 * Drives the feed ticker. update turns the switch and the typed address into a start or a stop,
 * and start fetches at once and arms a repeating timer that refetches cachedURLString_. refresh
 * hands the address to the fetcher with this object as context. The fetch callback checks the
 * transport result and parses the titles. It then either publishes a new ticker and clears the
 * error, or records a prefixed error while the previous ticker stays in place.
 */
#include "lowerthird/RSSFeedService.h"

#include <QUrl>

#include "lowerthird/FeedTitleParserDelegate.h"
#include "lowerthird/IsolatedText.h"
#include "lowerthird/LowerThirdTexts.h"
#include "lowerthird/SourceFetch.h"
#include "settings/TextLimits.h"

namespace vidlark::lowerthird {

namespace {

QString text(std::string_view value) {
  return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// What the text makes as a URL of any kind; which schemes are fetched is the fetcher's rule.
QUrl urlFrom(const QString& urlString) {
  return QUrl(urlString, QUrl::StrictMode);
}

}  // namespace

// Any value outside the two cases falls through to the no-headlines text.
QString description(RSSFeedServiceError error) {
  switch (error) {
    case RSSFeedServiceError::parseFailed:
      return text(texts::kFeedParseFailed);
    case RSSFeedServiceError::noHeadlines:
      break;
  }
  return text(texts::kFeedNoHeadlines);
}

RSSFeedService::RSSFeedService(SharedSettings settings, net::Fetcher& fetcher, TimerScheduler& timers, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      fetcher_(fetcher),
      timers_(timers),
      displayText_(settings_.rssFeedDisplayText()) {}

RSSFeedService::~RSSFeedService() = default;

QString RSSFeedService::tickerText(const QStringList& titles) {
  // Takes at most kMaxHeadlines titles; a shorter list is used whole.
  QStringList headlines = titles.mid(0, kMaxHeadlines);
  for (QString& headline : headlines) {
    headline = isolatedText(cutToLimit(headline, TextLimits::title));
  }
  return cutToLimit(headlines.join(text(texts::kMarqueeSeparator)), TextLimits::ticker);
}

void RSSFeedService::update(bool enabled, const QString& urlString) {
  const QString trimmed = urlString.trimmed();
  // Stopping keeps displayText_, lastError_ and cachedURLString_; only the timer is dropped.
  if (!enabled || trimmed.isEmpty() || !urlFrom(trimmed).isValid()) {
    timer_.reset();
    return;
  }
  // The same address while already running does nothing, so retyping it causes no extra fetch. A
  // new address, or any address after a stop, fetches at once.
  if (cachedURLString_ == trimmed && timer_) {
    return;
  }
  cachedURLString_ = trimmed;
  start(trimmed);
}

void RSSFeedService::start(const QString& urlString) {
  timer_.reset();
  refresh(urlString);
  timer_ = timers_.scheduleRepeating(kRefreshInterval, [this] {
    // Each tick reads the stored address, not the one passed to start.
    if (cachedURLString_) {
      refresh(*cachedURLString_);
    }
  });
}

void RSSFeedService::refresh(const QString& urlString) {
  // An address that makes no URL, or one of another scheme than http and https, is refused as an invalid URL.
  fetcher_.get(urlFrom(urlString), sourceFetchPolicy(kFeedBodyLimit), this, [this](const net::FetchResult& result) {
    // Transport failures are reported before the body is looked at.
    if (const std::optional<QString> problem = sourceFetchProblem(result)) {
      fail(*problem);
      return;
    }
    const std::optional<QStringList> titles = parseFeedTitles(result.body);
    if (!titles) {
      fail(description(RSSFeedServiceError::parseFailed));
      return;
    }
    if (titles->isEmpty()) {
      fail(description(RSSFeedServiceError::noHeadlines));
      return;
    }
    publish(tickerText(*titles));
  });
}

void RSSFeedService::publish(const QString& ticker) {
  if (displayText_ != ticker) {
    displayText_ = ticker;
    emit displayTextChanged(displayText_);
  }
  // Stored on every success, even when unchanged, together with clearing the error.
  settings_.setRSSFeedDisplayText(ticker);
  setLastError(std::nullopt);
}

void RSSFeedService::fail(const QString& failure) {
  // The ticker is left untouched, so the last good one stays on the bar.
  setLastError(text(texts::kFeedUnavailablePrefix) + failure);
}

void RSSFeedService::setLastError(std::optional<QString> error) {
  // Signals only on a change, so the same failure repeating every period emits once.
  if (lastError_ != error) {
    lastError_ = std::move(error);
    emit lastErrorChanged(lastError_);
  }
}

}  // namespace vidlark::lowerthird
