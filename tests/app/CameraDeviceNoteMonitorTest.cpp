/*
 * Checks that the monitor publishes the note from the shared container only while an injected
 * clock finds it fresh, signals only real changes, and never reports a note without a container.
 */
#include "app/CameraDeviceNoteMonitor.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <chrono>
#include <filesystem>

#include "shared/CameraDeviceNote.h"
#include "shared/SharedContainer.h"
#include "tests/support/TempDir.h"

namespace vidlark {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

class CameraDeviceNoteMonitorTest : public test::TempDirTest {
 protected:
  // The container is made inside this test's temporary folder; the dereference relies on
  // containerIn finding one there.
  std::filesystem::path container_ = *SharedContainer::containerIn(tempPath());
  Clock::time_point now_ = Clock::now();
};

TEST_F(CameraDeviceNoteMonitorTest, PublishesTheExtensionsNoteWhileItIsRenewed) {
  CameraDeviceNote::write(container_, "The camera device takes no video from Vidlark.\n");
  // The clock reads the fixture's now_, so the test moves time by assignment instead of waiting.
  CameraDeviceNoteMonitor monitor(container_, [this] { return now_; });
  // The note is read as soon as the monitor is built, with its trailing newline trimmed.
  EXPECT_EQ(monitor.note(), QStringLiteral("The camera device takes no video from Vidlark."));

  QSignalSpy changes(&monitor, &CameraDeviceNoteMonitor::noteChanged);
  monitor.poll();
  EXPECT_EQ(changes.count(), 0) << "the same note is no change";

  // No longer renewed: the extension stopped, or was killed before it could take the note back.
  now_ += 11s;
  // Eleven seconds without renewal is enough for the note to count as stale: it becomes none and
  // one change is signalled.
  monitor.poll();
  EXPECT_EQ(monitor.note(), std::nullopt);
  EXPECT_EQ(changes.count(), 1);

  CameraDeviceNote::write(container_, "Renewed.");
  now_ = Clock::now();
  monitor.poll();
  EXPECT_EQ(monitor.note(), QStringLiteral("Renewed."));
  CameraDeviceNote::remove(container_);
  monitor.poll();
  EXPECT_EQ(monitor.note(), std::nullopt);
  // Three changes in all: stale to none, none to "Renewed.", and removal back to none.
  EXPECT_EQ(changes.count(), 3);
}

TEST_F(CameraDeviceNoteMonitorTest, WithoutAContainerThereIsNeverANote) {
  CameraDeviceNote::write(container_, "Somewhere.");
  CameraDeviceNoteMonitor monitor(std::nullopt);
  monitor.poll();
  EXPECT_EQ(monitor.note(), std::nullopt);
}

}  // namespace
}  // namespace vidlark
