/*
 * Fills the updater configuration from build-time macros, and answers whether it is usable and
 * where the feed's signature lives.
 */
#include "platform/update/UpdateConfiguration.h"

#include "platform/update/SignatureVerifier.h"

namespace vidlark::update {

UpdateConfiguration UpdateConfiguration::fromBuild() {
  UpdateConfiguration configuration;
  configuration.feedUrl = QUrl(QStringLiteral(VIDLARK_UPDATE_FEED_URL), QUrl::StrictMode);
  configuration.publicKeys =
      SignatureVerifier::decodeKeys(QString::fromLatin1(VIDLARK_UPDATE_PUBLIC_KEYS).split(';', Qt::SkipEmptyParts));
  configuration.currentVersion = QStringLiteral(VIDLARK_VERSION);
  configuration.currentBuild = VIDLARK_BUILD_NUMBER;
  return configuration;
}

bool UpdateConfiguration::isConfigured() const {
  return feedUrl.isValid() && feedUrl.scheme() == QLatin1String("https") && !feedUrl.host().isEmpty() &&
         !publicKeys.isEmpty();
}

QUrl UpdateConfiguration::signatureUrl() const {
  QUrl url = feedUrl;
  url.setPath(feedUrl.path() + QStringLiteral(".sig"));
  return url;
}

}  // namespace vidlark::update
