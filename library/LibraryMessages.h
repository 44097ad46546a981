/*
 * Builds every text the library shows the user as small inline functions that return QString. Most
 * return a fixed literal. The rest splice their arguments in: file names joined with ", ", a count
 * taken from the list size, a size drawn by pixelSize, an HTTP status, or a byte limit shown in
 * whole megabytes. The download descriptions read as the tail of downloadFailed's prefix.
 * saveFailed's fixed prefix is what OverlayLibraryController::save matches to tell its own errors
 * from others.
 */
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace vidlark::library::messages {

// Every text the library shows to the user, in one place.

inline QString clipboardHasNoImage() {
  return QStringLiteral("Clipboard doesn't contain an image");
}

inline QString oneFileSkipped(const QString& name) {
  return name + QStringLiteral(" isn't an image or video — only those can be added");
}

inline QString filesSkipped(const QStringList& names) {
  // The count is names.size(), so {"a.txt", "b.pdf"} gives "2 files weren't images or videos and
  // were skipped: a.txt, b.pdf". An empty list would still give "0 files … skipped: ", so callers
  // choose when to call it.
  return QString::number(names.size()) + QStringLiteral(" files weren't images or videos and were skipped: ") +
         names.join(QStringLiteral(", "));
}

// Shared by both too-large messages; QSize(4000, 3000) gives "4000 × 3000 pixels".
inline QString pixelSize(const QSize& size) {
  return QString::number(size.width()) + QStringLiteral(" × ") + QString::number(size.height()) +
         QStringLiteral(" pixels");
}

// Pictures whose header claims more pixels than can be decoded here (a damaged file or a decompression bomb).
inline QString onePictureTooLarge(const QString& name, const QSize& claimed) {
  // The claimed size is the one read from the file's header, so it can be far larger than anything
  // that was decoded.
  return name + QStringLiteral(" is too large a picture to add (") + pixelSize(claimed) + QLatin1Char(')');
}

inline QString picturesTooLarge(const QStringList& names) {
  // Same counted-list form as filesSkipped, but the names here are the pictures whose claimed size
  // was refused.
  return QString::number(names.size()) + QStringLiteral(" pictures were too large to add: ") +
         names.join(QStringLiteral(", "));
}

inline QString invalidImageURL() {
  return QStringLiteral("That doesn't look like a valid image URL");
}

inline QString downloadHTTPStatus(int status) {
  return QStringLiteral("Download failed (HTTP ") + QString::number(status) + QLatin1Char(')');
}

inline QString downloadNotAnImage() {
  return QStringLiteral("That URL didn't point to a readable image");
}

inline QString downloadFailed(const QString& description) {
  return QStringLiteral("Download failed: ") + description;
}

// Descriptions of the download's own limits, used after "Download failed: ".
inline QString downloadTooLarge(std::int64_t maxBytes) {
  // Integer division truncates, so a limit of 52428800 bytes reads "50 MB." and 1572864 bytes
  // reads "1 MB.". Any limit under 1048576 bytes would read "0 MB.".
  return QStringLiteral("The image is larger than ") + QString::number(maxBytes / (1024 * 1024)) +
         QStringLiteral(" MB.");
}

inline QString downloadPictureTooLarge(const QSize& claimed) {
  return QStringLiteral("The picture is too large (") + pixelSize(claimed) + QStringLiteral(").");
}

inline QString downloadTimedOut() {
  return QStringLiteral("The request timed out.");
}

inline QString downloadTooManyRedirects() {
  return QStringLiteral("The server redirected too many times.");
}

inline QString downloadUnsafeRedirect() {
  return QStringLiteral("The server redirected to an address that isn't a secure web address.");
}

inline QString manifestSetAside(const QString& setAsideName) {
  // The set-aside name is shown exactly as given and followed by a full stop.
  return QStringLiteral("The library list couldn't be read, so the library starts empty. The old list was kept as ") +
         setAsideName + QLatin1Char('.');
}

inline QString manifestUnreadableKept(const QString& path) {
  // The path sits mid-sentence, so it is shown in full with no quoting.
  return QStringLiteral("The library list couldn't be read and is kept as it is; changes can't be saved until ") +
         path + QStringLiteral(" is repaired or removed.");
}

// With an empty reason this returns exactly the prefix. OverlayLibraryController::save passes that
// to startsWith to recognise an earlier save failure.
inline QString saveFailed(const QString& reason) {
  return QStringLiteral("Couldn't save the library: ") + reason;
}

inline QString unreadableManifestInTheWay() {
  // A lowercase clause with no final stop, shaped to follow another message's prefix.
  return QStringLiteral("the unreadable library list is still in its place");
}

inline QString resetLeftFiles(const QStringList& names) {
  // Unlike filesSkipped and picturesTooLarge, it has no count, only the joined names.
  return QStringLiteral("Some library files couldn't be removed: ") + names.join(QStringLiteral(", "));
}

// The sidebar's own texts.

inline QString allItems() {
  return QStringLiteral("All Items");
}

inline QString emptyFolder() {
  // The sentence names the Move to Folder entry, so it must keep the same wording as
  // moveToFolder().
  return QStringLiteral("Empty — drag an item here, or right-click it and choose Move to Folder");
}

inline QString emptyLibraryTitle() {
  return QStringLiteral("Nothing Here Yet");
}

inline QString emptyLibraryDescription() {
  return QStringLiteral("Drag images or videos into the well above");
}

inline QString noSearchResultsTitle(const QString& query) {
  // The query goes between the curly quotes as typed: not trimmed, not shortened.
  return QStringLiteral("No Results for “") + query + QStringLiteral("”");
}

inline QString noSearchResultsDescription() {
  return QStringLiteral("Check the spelling or try a new search.");
}

inline QString removeVideoHelp() {
  return QStringLiteral("Remove from library (your video file is left untouched)");
}

inline QString removeImageHelp() {
  // LibraryRow::removeHelp picks between this and removeVideoHelp by isVideo. Only the video text
  // says the file itself is kept.
  return QStringLiteral("Remove Image");
}

inline QString renameItemMenu() {
  return QStringLiteral("Rename…");
}

inline QString showInFileManager() {
  return QStringLiteral("Show in File Manager");
}

inline QString noFileManager() {
  return QStringLiteral("No file manager answered to show the file");
}

inline QString moveToFolder() {
  return QStringLiteral("Move to Folder");
}

inline QString removeFromFolder() {
  return QStringLiteral("Remove from Folder");
}

inline QString newFolderMenu() {
  return QStringLiteral("New Folder…");
}

inline QString deleteVideo() {
  return QStringLiteral("Delete Video");
}

inline QString deleteImage() {
  return QStringLiteral("Delete Image");
}

inline QString renameFolderMenu() {
  return QStringLiteral("Rename Folder…");
}

inline QString deleteFolder() {
  return QStringLiteral("Delete Folder");
}

inline QString newFolderName() {
  return QStringLiteral("New Folder");
}

inline QString renameFolderTitle() {
  return QStringLiteral("Rename Folder");
}

inline QString renameItemTitle() {
  return QStringLiteral("Rename Image");
}

inline QString folderNamePlaceholder() {
  return QStringLiteral("Folder name");
}

inline QString itemNamePlaceholder() {
  return QStringLiteral("Name");
}

inline QString cancel() {
  return QStringLiteral("Cancel");
}

inline QString save() {
  return QStringLiteral("Save");
}

inline QString add() {
  return QStringLiteral("Add");
}

inline QString deleteFolderTitle(const QString& name) {
  // The folder name is inserted between curly quotes as given, like the search query above.
  return QStringLiteral("Delete the folder “") + name + QStringLiteral("”?");
}

inline QString deleteFolderMessage() {
  return QStringLiteral(
      "The images and videos inside stay in your library (they move to All Items). Only the folder is removed.");
}

inline QString dropWellFirstLine() {
  return QStringLiteral("Drop images or videos,");
}

inline QString dropWellSecondLine() {
  return QStringLiteral("or click to browse");
}

inline QString addImageFromURL() {
  return QStringLiteral("Add Image from URL");
}

inline QString imageURLPlaceholder() {
  return QStringLiteral("https://example.com/image.png");
}

inline QString searchPlaceholder() {
  return QStringLiteral("Search images");
}

inline QString newFolderHelp() {
  // Same text as newFolderName, kept separate so the button help and the default folder name can
  // change independently.
  return QStringLiteral("New Folder");
}

}  // namespace vidlark::library::messages
