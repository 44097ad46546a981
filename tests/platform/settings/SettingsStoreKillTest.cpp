#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "platform/settings/AtomicFileWriter.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/KilledChild.h"
#include "tests/support/TempDir.h"

namespace vidlark::settings {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

QString keyFor(std::uint64_t n) {
  return QStringLiteral("key%1").arg(n);
}

// Big enough that a save of a few hundred of them takes a while, so that kills land inside writes.
QString valueFor(std::uint64_t n) {
  return QString(500, QChar(static_cast<char16_t>(u'a' + n % 26))) + QString::number(n);
}

class SettingsStoreKillTest : public test::TempDirTest {};

TEST_F(SettingsStoreKillTest, AKilledWriterLosesNothingItReportedSaved) {
  const fs::path file = tempPath() / "vidlark" / "suite.json";
  std::mt19937 random(20261215);
  std::uint64_t reported = 0;
  constexpr int kRuns = 50;
  int interrupted = 0;
  for (int run = 0; run < kRuns; ++run) {
    const test::KilledChild child = test::runAndKill(
        [&file](const test::ReportProgress& report) {
          // Each run goes on from what the last one left: the keys key0 .. keyN-1.
          SettingsStore store(file, std::chrono::hours(1));
          for (std::uint64_t n = static_cast<std::uint64_t>(store.keys().size());; ++n) {
            store.setString(keyFor(n), valueFor(n));
            store.flush();
            if (!store.lastSaveError()) {
              report(n);
            }
          }
        },
        random, 3000us);
    ASSERT_EQ(child.failure, "") << "run " << run;
    reported = std::max(reported, *child.lastReported);

    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
      interrupted += AtomicFileWriter::isTemporaryName(entry.path().filename().string()) ? 1 : 0;
    }

    // The file left behind is whole, and holds every key that was reported saved.
    SettingsStore reopened(file, std::chrono::hours(1));
    ASSERT_EQ(reopened.loadError(), std::nullopt) << "run " << run;
    for (std::uint64_t n = 0; n <= reported; ++n) {
      ASSERT_EQ(reopened.string(keyFor(n)), valueFor(n)) << "run " << run << ", key " << n;
    }
    // A temporary that the kill left was removed when the store opened the file.
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
      EXPECT_FALSE(AtomicFileWriter::isTemporaryName(entry.path().filename().string())) << entry.path();
    }
  }
  EXPECT_GE(reported + 1, static_cast<std::uint64_t>(kRuns));  // every run saved at least one more
  // Some kills landed inside a write (they left its temporary), or the test proved nothing.
  EXPECT_GT(interrupted, 0);
  std::printf("%d of %d kills interrupted a write\n", interrupted, kRuns);
}

}  // namespace
}  // namespace vidlark::settings
