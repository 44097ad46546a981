#include "tests/support/TimedClip.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

namespace vidlark::test {

TimedClip camcorderClip() {
  return {"camcorder.mts",
          {"-c:v", "libx264", "-bf", "2", "-g", "12", "-c:a", "ac3", "-f", "mpegts", "-mpegts_m2ts_mode", "1"}};
}

TimedClip programStreamClip() {
  // At a constant rate, as DVDs are, so that every picture starts a packet with its own time stamp. (Pictures
  // packed many to a packet, as a flat picture at a low rate is, come out of GStreamer's decoder three pictures off
  // after a seek, until the next key frame's time stamp.)
  return {"dvd.mpg",
          {"-c:v", "mpeg2video", "-bf", "2", "-g", "12", "-b:v", "4M", "-minrate", "4M", "-maxrate", "4M", "-bufsize",
           "1835k", "-c:a", "ac3"}};
}

std::vector<TimedClip> everyContainer() {
  return {
      camcorderClip(),
      programStreamClip(),
      {"phone.mp4", {"-c:v", "libx264", "-bf", "2", "-g", "12", "-c:a", "aac"}},
      {"download.mkv", {"-c:v", "libx264", "-bf", "2", "-g", "12", "-c:a", "ac3"}},
      {"browser.webm", {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-g", "12", "-c:a", "libopus"}},
      {"old.avi", {"-c:v", "mpeg4", "-g", "12", "-c:a", "ac3"}},
  };
}

std::filesystem::path writeTimedClip(const std::filesystem::path& folder, const TimedClip& clip) {
  const std::filesystem::path path = folder / clip.name;
  // Luma 16 (black) at the first picture, 60 more per second; no colour.
  QStringList arguments = QStringLiteral("-v error -y -f lavfi -i").split(u' ');
  arguments << QStringLiteral("nullsrc=s=64x36:r=25,format=yuv420p,geq=lum='16+60*T':cb=128:cr=128");
  arguments << QStringLiteral("-f lavfi -i anullsrc=r=48000:cl=stereo -t").split(u' ') << QString::number(clip.seconds);
  for (const std::string& argument : clip.outputArgs) {
    arguments << QString::fromStdString(argument);
  }
  arguments << QString::fromStdString(path.string());
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
  const bool finished = ffmpeg.waitForFinished(60'000);
  // Fatal for the caller (HasFatalFailure), though this function returns a value.
  [&] {
    ASSERT_TRUE(finished && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0)
        << "ffmpeg could not write " << clip.name << ": " << ffmpeg.readAllStandardError().toStdString()
        << ffmpeg.errorString().toStdString();
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
  }();
  return path;
}

}  // namespace vidlark::test
