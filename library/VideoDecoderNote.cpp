/*
 * Turns the decoders GStreamer reports as missing for a video into one sentence for the user.
 * videoDecoderNote runs the blocking check on the file path, returns nothing when no decoder is
 * missing, and otherwise hands the list and the file's name without its directory to
 * videoNeedsDecoder. The message depends on whether any missing decoder stops playback and on
 * whether the missing entries name packages to install.
 */
#include "library/VideoDecoderNote.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "platform/media/DecoderCheck.h"

namespace vidlark::library {

namespace messages {

QString videoNeedsDecoder(const QString& fileName, const std::vector<media::MissingDecoder>& missing) {
  // The video still plays only when no missing decoder stops playback; that case gets the "without
  // sound" wording.
  const bool plays = std::none_of(missing.begin(), missing.end(),
                                  [](const media::MissingDecoder& decoder) { return decoder.stopsPlayback(); });
  const QString formats = QString::fromStdString(media::joinedFormats(missing));
  const QString packages = QString::fromStdString(media::joinedPackages(missing));
  // Without package names the message falls back to a general install hint; with them it reads
  // "Install <packages> to hear it." or "… to play it.", depending on whether the video still
  // plays.
  const QString install =
      packages.isEmpty() ? QStringLiteral(
                               "Install the GStreamer plug-in that decodes it (most are in gstreamer1.0-plugins-bad, "
                               "gstreamer1.0-plugins-ugly and gstreamer1.0-libav).")
                         : QStringLiteral("Install ") + packages +
                               (plays ? QStringLiteral(" to hear it.") : QStringLiteral(" to play it."));
  if (plays) {
    return fileName + QStringLiteral(" was added, but it will play without sound: this computer has no decoder for ") +
           formats + QStringLiteral(". ") + install;
  }
  return fileName + QStringLiteral(" was added, but this computer can't play it yet: it has no decoder for ") +
         formats + QStringLiteral(". ") + install;
}

}  // namespace messages

std::optional<QString> videoDecoderNote(const QString& path, const std::atomic<bool>* cancel) {
  const std::vector<media::MissingDecoder> missing =
      media::findMissingDecoders(QFile::encodeName(path).toStdString(), cancel);
  if (missing.empty()) {
    return std::nullopt;
  }
  return messages::videoNeedsDecoder(QFileInfo(path).fileName(), missing);
}

}  // namespace vidlark::library
