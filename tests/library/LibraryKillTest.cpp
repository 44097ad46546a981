#include <gtest/gtest.h>

#include <QDir>

#include <cstdio>
#include <random>

#include "files/RegularFile.h"
#include "platform/settings/AtomicFileWriter.h"
#include "tests/library/LibraryTestSupport.h"
#include "tests/support/KilledChild.h"

namespace vidlark::library {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// Long names make the manifest big enough that kills land inside its writes.
QString nameFor(std::uint64_t n) {
  return QStringLiteral("entry %1 ").arg(n) + QString(200, QChar(static_cast<char16_t>(u'a' + n % 26)));
}

class LibraryKillTest : public LibraryFixture {};

TEST_F(LibraryKillTest, AKilledSaveLosesNoEntryThatWasReportedSaved) {
  const QByteArray png = encoded(picture(64, 48), "png");
  std::mt19937 random(20261215);
  std::uint64_t reported = 0;
  constexpr int kRuns = 50;
  int interrupted = 0;
  for (int run = 0; run < kRuns; ++run) {
    const test::KilledChild child = test::runAndKill(
        [&](const test::ReportProgress& report) {
          // Each run goes on from the library the last one left, adding images as an import does.
          OverlayLibraryController library(options());
          library.load();
          for (std::uint64_t n = library.items().size();; ++n) {
            OverlayLibraryItem item = imageItem(nameFor(n));
            writeFileAtomically(inLibrary(item.fileName), png);
            auto items = library.items();
            items.push_back(item);
            library.setItems(std::move(items));
            library.save();
            if (!library.lastError()) {
              report(n);
            }
          }
        },
        random, 3000us);
    ASSERT_EQ(child.failure, "") << "run " << run;
    reported = std::max(reported, *child.lastReported);

    for (const QString& name : QDir(libraryDir()).entryList(QDir::Files | QDir::Hidden)) {
      interrupted += settings::AtomicFileWriter::isTemporaryName(name.toStdString()) ? 1 : 0;
    }

    // The manifest is whole and holds every entry reported saved, each with its whole picture.
    OverlayLibraryStore store(libraryDir());
    const auto read = store.readManifest();
    ASSERT_EQ(read.status, OverlayLibraryStore::ManifestRead::Status::loaded) << "run " << run;
    ASSERT_GT(read.manifest.items.size(), reported) << "run " << run;
    for (std::uint64_t n = 0; n <= reported; ++n) {
      const OverlayLibraryItem& item = read.manifest.items[n];
      ASSERT_EQ(item.displayName, nameFor(n)) << "run " << run;
      ASSERT_EQ(readAll(inLibrary(item.fileName)), png) << "run " << run << ", entry " << n;
    }
    // Whatever the kill left half written was cleared away when the store opened the folder.
    for (const QString& name : QDir(libraryDir()).entryList(QDir::Files | QDir::Hidden)) {
      EXPECT_FALSE(settings::AtomicFileWriter::isTemporaryName(name.toStdString())) << name.toStdString();
    }
  }
  EXPECT_GE(reported + 1, static_cast<std::uint64_t>(kRuns));  // every run saved at least one more
  // Some kills landed inside a write (they left its temporary), or the test proved nothing.
  EXPECT_GT(interrupted, 0);
  std::printf("%d of %d kills interrupted a write\n", interrupted, kRuns);
}

}  // namespace
}  // namespace vidlark::library
