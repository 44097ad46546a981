/*
 * Holds each text the updater shows as a static function returning fixed English text. The
 * functions that take arguments fill %1 and %2 through QString::arg. The second group gives the
 * reasons a check or a download failed.
 */
#pragma once

#include <QString>

namespace vidlark::update {

// Every text the updater shows, in one place.
struct UpdateTexts {
  static QString windowTitle() { return QStringLiteral("Software Update"); }
  static QString checking() { return QStringLiteral("Checking for updates…"); }
  static QString upToDateTitle() { return QStringLiteral("You’re up to date!"); }
  // The version is inserted exactly as given: "3.2" gives "Vidlark 3.2 is currently…", while an
  // empty one leaves two spaces before "is".
  static QString upToDate(const QString& version) {
    return QStringLiteral("Vidlark %1 is currently the newest version available.").arg(version);
  }
  static QString availableTitle() { return QStringLiteral("A new version of Vidlark is available!"); }
  // The two-argument arg fills %1 with newVersion and %2 with currentVersion in a single pass, so
  // a version that itself contains "%1" is not replaced again; 2.1 and 2.0 give "Vidlark 2.1 is
  // now available—you have 2.0."
  static QString available(const QString& newVersion, const QString& currentVersion) {
    return QStringLiteral("Vidlark %1 is now available—you have %2. Would you like to download it now?")
        .arg(newVersion, currentVersion);
  }
  static QString installButton() { return QStringLiteral("Install Update"); }
  static QString laterButton() { return QStringLiteral("Remind Me Later"); }
  static QString cancelButton() { return QStringLiteral("Cancel"); }
  static QString okButton() { return QStringLiteral("OK"); }
  static QString downloading() { return QStringLiteral("Downloading update…"); }
  static QString failedTitle() { return QStringLiteral("Update Error!"); }
  static QString notConfigured() { return QStringLiteral("Updates are not configured for this build."); }

  // Reasons a check or a download failed.
  static QString insecureAddress() { return QStringLiteral("The update address is not a secure (https) address."); }
  static QString insecureRedirect() {
    return QStringLiteral("The update server redirected to an address that is not secure (https).");
  }
  static QString tooManyRedirects() { return QStringLiteral("The update server redirected too many times."); }
  static QString tooLarge() { return QStringLiteral("The update server sent more data than expected."); }
  static QString timedOut() { return QStringLiteral("The update server did not answer in time."); }
  // The detail follows the colon verbatim, with nothing trimmed or translated.
  static QString networkError(const QString& detail) {
    return QStringLiteral("The update server could not be reached: %1").arg(detail);
  }
  // The status is written as a plain decimal number: 404 gives "…answered with status 404."
  static QString httpStatus(int status) {
    return QStringLiteral("The update server answered with status %1.").arg(status);
  }
  static QString badSignature() {
    return QStringLiteral("The update feed is not signed by a trusted key, so it was ignored.");
  }
  static QString lengthMismatch() { return QStringLiteral("The downloaded update does not have the expected size."); }
  static QString checksumMismatch() {
    return QStringLiteral("The downloaded update does not match its checksum, so it was removed.");
  }
  // Like networkError, the detail is appended unchanged after the colon, so an empty detail ends
  // the sentence with ": ".
  static QString cannotWrite(const QString& detail) {
    return QStringLiteral("The update could not be saved: %1").arg(detail);
  }
  static QString cancelled() { return QStringLiteral("The update was cancelled."); }
  static QString cannotOpen() { return QStringLiteral("The downloaded update could not be opened."); }
};

}  // namespace vidlark::update
