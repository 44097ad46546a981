#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <optional>

namespace vidlark::library {

// The moment a poster is taken from: a quarter into the video but no later than 5 s, 1 s when the duration is
// unknown or not a positive finite number, and never before 0.1 s.
double posterTime(std::optional<double> durationSeconds);

// One picture of the video as JPEG (quality 0.85), upright, at most 640 pixels on its longer side. None on any
// failure; never reports. Blocking: runs on a worker thread.
std::optional<QByteArray> generatePosterData(const QString& videoPath, const std::atomic<bool>* cancel = nullptr);

}  // namespace vidlark::library
