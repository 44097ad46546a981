/*
 * Tests SettingsStore: the typed conversions of a stored Value, clamping of huge numbers, when
 * changed fires, delivery and reads across threads, and persistence in a JSON file. A
 * default-constructed store lives in memory only and serves the conversion and signal tests.
 * SettingsStoreFileTest gives each test a fresh folder in which the store creates
 * "vidlark/suite.json" on its own. File-backed stores save after a delay; with kNever the timer
 * never fires within a test, so flush or destruction decides when the file is written. Loading
 * covers private modes, corrupt files moved aside, save failures that are retried, and named suite
 * instances.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>
#include <vector>

#include "platform/settings/SettingsStore.h"
#include "tests/support/QtTestHelpers.h"
#include "tests/support/TempDir.h"

namespace vidlark::settings {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An hour outlasts any test, so the timed save never fires and only flush or the destructor
// writes.
constexpr auto kNever = std::chrono::hours(1);

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A failed stat fails the test and then yields the zeroed struct's mode, 0.
mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 0777;
}

// Unsorted: callers only compare folders holding a single entry.
std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files.push_back(entry.path());
  }
  return files;
}

TEST(SettingsStoreTest, TypedReadsConvertLikeTheDefaultsStore) {
  struct Case {
    const char* name;
    std::optional<Value> stored;
    std::optional<QString> string;
    bool boolean;
    qint64 integer;
    double number;
    bool isData;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // String rows read the longest numeric prefix after leading spaces: "  12.5e1xyz" gives 125 as a
  // double but 12 as an integer, which stops at the dot. "3e" gives 3 and "+007" gives 7. Doubles
  // truncate toward zero: 2.75 gives 2 and -0.5 gives 0, and NaN gives integer 0 but boolean true.
  // "yes" and "True" read true, while "no", other text and empty read false. Bytes are visible
  // only to data() and have no string.
  const std::vector<Case> cases = {
      {"missing", std::nullopt, std::nullopt, false, 0, 0, false},
      {"true", Value(true), "1", true, 1, 1, false},
      {"false", Value(false), "0", false, 0, 0, false},
      {"integer", Value(qint64(-42)), "-42", true, -42, -42, false},
      {"zero", Value(qint64(0)), "0", false, 0, 0, false},
      {"double", Value(2.75), "2.75", true, 2, 2.75, false},
      {"negative double", Value(-0.5), "-0.5", true, 0, -0.5, false},
      {"nan", Value(nan), "nan", true, 0, nan, false},
      {"numeric string", Value(QString("  12.5e1xyz")), "  12.5e1xyz", true, 12, 125, false},
      {"signed string", Value(QString("-7 apples")), "-7 apples", true, -7, -7, false},
      {"yes", Value(QString("yes")), "yes", true, 0, 0, false},
      {"True", Value(QString("True")), "True", true, 0, 0, false},
      {"zeros then digit", Value(QString("+007")), "+007", true, 7, 7, false},
      {"no", Value(QString("no")), "no", false, 0, 0, false},
      {"any text", Value(QString("middle")), "middle", false, 0, 0, false},
      {"empty", Value(QString()), "", false, 0, 0, false},
      {"dangling exponent", Value(QString("3e")), "3e", true, 3, 3, false},
      {"bytes", Value(QByteArray("\x01\x00", 2)), std::nullopt, false, 0, 0, true},
  };
  SettingsStore store;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.stored) {
      // One store serves every row, so the "missing" row removes the previous row's value.
      store.set("k", *c.stored);
    } else {
      store.remove("k");
    }
    EXPECT_EQ(store.contains("k"), c.stored.has_value());
    EXPECT_EQ(store.string("k"), c.string);
    EXPECT_EQ(store.boolean("k"), c.boolean);
    EXPECT_EQ(store.integer("k"), c.integer);
    // NaN never equals itself, so it is checked with isnan.
    if (std::isnan(c.number)) {
      EXPECT_TRUE(std::isnan(store.doubleValue("k")));
    } else {
      EXPECT_DOUBLE_EQ(store.doubleValue("k"), c.number);
    }
    EXPECT_EQ(store.data("k").has_value(), c.isData);
  }
}

TEST(SettingsStoreTest, IntegerReadsOfHugeValuesClamp) {
  SettingsStore store;
  // 23 digits exceed qint64 and clamp to max, the negative to min, and 1e300 clamps too. "1e999"
  // overflows double to infinity.
  store.setString("k", "99999999999999999999999");
  EXPECT_EQ(store.integer("k"), std::numeric_limits<qint64>::max());
  store.setString("k", "-99999999999999999999999");
  EXPECT_EQ(store.integer("k"), std::numeric_limits<qint64>::min());
  store.setDouble("k", 1e300);
  EXPECT_EQ(store.integer("k"), std::numeric_limits<qint64>::max());
  store.setString("k", "1e999");
  EXPECT_TRUE(std::isinf(store.doubleValue("k")));
}

TEST(SettingsStoreTest, ChangedIsEmittedOnlyOnARealChange) {
  SettingsStore store;
  // Each emission records the changed key as its first argument.
  QSignalSpy spy(&store, &SettingsStore::changed);
  store.setString("a", "x");
  store.setString("a", "x");
  store.setBool("b", true);
  store.setBool("b", true);
  store.setInteger("b", 1);  // same number, other type: a change
  store.setDouble("n", std::numeric_limits<double>::quiet_NaN());
  // The second NaN write emits nothing, so the store treats a NaN as equal to the NaN it holds.
  store.setDouble("n", std::numeric_limits<double>::quiet_NaN());
  // Removing an absent key, like the second removal of "a" below, emits nothing.
  store.remove("missing");
  store.remove("a");
  store.remove("a");
  QStringList keys;
  for (const auto& arguments : spy) {
    keys << arguments.at(0).toString();
  }
  // Trace: a set, b set, b retyped to integer, n set once, a removed.
  EXPECT_EQ(keys, (QStringList{"a", "b", "b", "n", "a"}));
  // The integer write replaced the bool, so the stored type is now integer.
  EXPECT_EQ(store.object("b"), std::optional<Value>(Value(qint64(1))));
}

TEST(SettingsStoreTest, ChangesFromAnotherThreadReachReceiversOnTheirOwnThread) {
  SettingsStore store;
  QObject receiver;
  QStringList seen;
  std::atomic<bool> onReceiverThread{true};
  // With receiver on this thread as context, an emission on the writer thread is queued to
  // receiver's thread.
  QObject::connect(&store, &SettingsStore::changed, &receiver, [&](const QString& key) {
    onReceiverThread = onReceiverThread && QThread::currentThread() == receiver.thread();
    seen << key;
  });
  std::thread writer([&] {
    store.setString("fromWorker", "1");
    // The repeated equal write must not emit a second time.
    store.setString("fromWorker", "1");
  });
  writer.join();
  EXPECT_TRUE(test::waitUntil([&] { return !seen.isEmpty(); }));
  // After the first delivery, processEvents flushes anything else queued, so a second emission
  // would show in seen.
  QCoreApplication::processEvents();
  EXPECT_EQ(seen, QStringList{"fromWorker"});
  EXPECT_TRUE(onReceiverThread);
}

TEST(SettingsStoreTest, ReadersOnOtherThreadsSeeWholeValues) {
  SettingsStore store;
  store.setString("text", "a");
  std::atomic<bool> stop{false};
  std::atomic<int> badReads{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) {
    readers.emplace_back([&] {
      while (!stop) {
        const QString value = store.string("text").value_or("?");
        // Any value other than the two written, or "?" for a missing key, counts as a bad read.
        if (value != "a" && value != "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb") {
          ++badReads;
        }
      }
    });
  }
  // Alternates 20000 writes between the short and the long string while the readers loop.
  for (int i = 0; i < 20000; ++i) {
    store.setString("text", i % 2 ? "a" : "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
  }
  stop = true;
  for (auto& reader : readers) {
    reader.join();
  }
  EXPECT_EQ(badReads, 0);
}

class SettingsStoreFileTest : public test::TempDirTest {
 protected:
  fs::path file() const { return tempPath() / "vidlark" / "suite.json"; }
};

TEST_F(SettingsStoreFileTest, EveryTypeSurvivesAReopenInAPrivateFile) {
  // The length is given because of the embedded NUL; the NUL and 0xFF bytes show data is not
  // stored as text.
  const QByteArray bytes("\x00\xFF\x10 data", 8);
  {
    SettingsStore store(file());
    store.setBool("flag", false);
    store.setInteger("big", std::numeric_limits<qint64>::max());
    store.setInteger("small", std::numeric_limits<qint64>::min());
    store.setDouble("fraction", 0.1);
    store.setDouble("nan", std::numeric_limits<double>::quiet_NaN());
    store.setDouble("minusInfinity", -std::numeric_limits<double>::infinity());
    store.setString("text", QString::fromUtf8("Caf\xC3\xA9 \xE2\x80\xA2 \"quoted\"\n"));
    store.setData("bytes", bytes);
  }  // destruction saves what is pending
  // Owner-only modes on the file and on the folder the store created.
  EXPECT_EQ(modeOf(file()), 0600u);
  EXPECT_EQ(modeOf(file().parent_path()), 0700u);

  SettingsStore reopened(file());
  EXPECT_EQ(reopened.loadError(), std::nullopt);
  EXPECT_EQ(reopened.object("flag"), std::optional<Value>(Value(false)));
  EXPECT_EQ(reopened.integer("big"), std::numeric_limits<qint64>::max());
  EXPECT_EQ(reopened.integer("small"), std::numeric_limits<qint64>::min());
  // Compared as a Value, so 0.1 must come back exact and still a double.
  EXPECT_EQ(reopened.object("fraction"), std::optional<Value>(Value(0.1)));
  EXPECT_TRUE(std::isnan(reopened.doubleValue("nan")));
  EXPECT_EQ(reopened.doubleValue("minusInfinity"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(reopened.string("text"), QString::fromUtf8("Caf\xC3\xA9 \xE2\x80\xA2 \"quoted\"\n"));
  EXPECT_EQ(reopened.data("bytes"), bytes);
  // All eight keys written above, none lost or added.
  EXPECT_EQ(reopened.keys().size(), 8);
}

TEST_F(SettingsStoreFileTest, WritesWaitForTheDelayOrAFlushAndLeaveNoTemporaries) {
  SettingsStore store(file(), kNever);
  store.setString("a", "1");
  store.setString("b", "2");
  EXPECT_FALSE(fs::exists(file())) << "nothing is written before the delay";
  store.flush();
  ASSERT_TRUE(fs::exists(file()));
  // Keys appear quoted in the JSON text.
  EXPECT_NE(readText(file()).find("\"b\""), std::string::npos);
  // The folder holds only the file, with no temporary left by the save.
  EXPECT_EQ(filesIn(file().parent_path()), std::vector<fs::path>{file()});
}

TEST_F(SettingsStoreFileTest, TheTemporaryOfAKilledSaveIsRemovedAtStartUp) {
  {
    SettingsStore store(file(), kNever);
    store.setString("kept", "yes");
  }
  const fs::path folder = file().parent_path();
  // A truncated JSON in this store's temporary, as a killed save would leave it, beside a complete
  // file.
  writeText(folder / ".suite.json.saving-x1Y2z3", "{\"version\": 1, \"val");
  writeText(folder / ".another.json.saving-x1Y2z3", "another store's");
  writeText(folder / "notes.txt", "not ours");

  SettingsStore reopened(file(), kNever);
  EXPECT_EQ(reopened.loadError(), std::nullopt);
  EXPECT_EQ(reopened.string("kept"), QString("yes"));
  EXPECT_FALSE(fs::exists(folder / ".suite.json.saving-x1Y2z3"));
  // The temporary of another file name stays; cleanup is limited to this store's file.
  EXPECT_TRUE(fs::exists(folder / ".another.json.saving-x1Y2z3"));
  EXPECT_TRUE(fs::exists(folder / "notes.txt"));
}

TEST_F(SettingsStoreFileTest, PendingChangesAreSavedAfterTheDelay) {
  // A 20 ms delay, so the timer saves without a flush and the file is polled until the key
  // appears.
  SettingsStore store(file(), 20ms);
  store.setString("later", "yes");
  EXPECT_TRUE(test::waitUntil([&] { return readText(file()).find("\"later\"") != std::string::npos; }));
  EXPECT_EQ(SettingsStore(file()).string("later"), QString("yes"));
}

TEST_F(SettingsStoreFileTest, CorruptFilesAreMovedAsideAndReported) {
  // Each fails loading: text that is not JSON, empty, an array, no version, a bool holding a
  // string, undecodable data, an integer given as a JSON number, and an unknown type.
  const std::vector<std::string> corrupt = {
      "not json at all",
      "",
      "[1, 2]",
      R"({"values": {}})",
      R"({"version": 1, "values": {"k": {"type": "bool", "value": "yes"}}})",
      R"({"version": 1, "values": {"k": {"type": "data", "value": "***"}}})",
      R"({"version": 1, "values": {"k": {"type": "integer", "value": 12}}})",
      R"({"version": 1, "values": {"k": {"type": "colour", "value": "red"}}})",
  };
  for (const std::string& contents : corrupt) {
    SCOPED_TRACE(contents);
    // A new folder per row, so the one corrupt copy counted below is this row's.
    fs::remove_all(file().parent_path());
    fs::create_directories(file().parent_path());
    writeText(file(), contents);
    {
      SettingsStore store(file(), kNever);
      ASSERT_TRUE(store.loadError().has_value());
      EXPECT_TRUE(store.keys().isEmpty());
      EXPECT_FALSE(fs::exists(file())) << "moved aside";
      const auto files = filesIn(file().parent_path());
      ASSERT_EQ(files.size(), 1u);
      // Searching rather than a prefix check allows the moved copy a leading dot.
      EXPECT_NE(files[0].filename().string().find("suite.json.corrupt-"), std::string::npos);
      EXPECT_EQ(readText(files[0]), contents);
      // The error names the path the contents were moved to.
      EXPECT_TRUE(store.loadError()->contains(QString::fromStdString(files[0].string())));
      store.setString("fresh", "1");
    }
    // The new file written on destruction loads cleanly.
    EXPECT_EQ(SettingsStore(file()).string("fresh"), QString("1")) << "a fresh file replaces it";
  }
}

TEST_F(SettingsStoreFileTest, AFileThatCannotBeOpenedIsNeverWrittenOver) {
  // A folder at the file's path fails the load, and the store then never saves over that path.
  fs::create_directories(file());  // a folder where the file should be
  SettingsStore store(file(), kNever);
  ASSERT_TRUE(store.loadError().has_value());
  store.setString("k", "v");
  store.flush();
  EXPECT_EQ(store.string("k"), QString("v")) << "the store still works in memory";
  EXPECT_TRUE(fs::is_directory(file()));
  // Still empty: the flush wrote nothing into the folder.
  EXPECT_TRUE(fs::is_empty(file()));
}

TEST_F(SettingsStoreFileTest, AFailedSaveIsReportedAndRetried) {
  const fs::path blocker = tempPath() / "blocked";
  // A regular file where the store's folder must go makes creating the folder fail.
  writeText(blocker, "a file where a folder should be");
  const fs::path blockedFile = blocker / "vidlark" / "suite.json";
  SettingsStore store(blockedFile, kNever);
  store.setString("k", "v");
  store.flush();
  ASSERT_TRUE(store.lastSaveError().has_value());
  // The failed save kept the change pending, so the next flush saves it.
  fs::remove(blocker);
  store.flush();
  EXPECT_EQ(store.lastSaveError(), std::nullopt);
  EXPECT_EQ(SettingsStore(blockedFile).string("k"), QString("v"));
}

TEST(SettingsStoreSuiteTest, OneInstancePerSuiteNameUnderTheConfigFolder) {
  // suite hands out one shared instance per name, distinct from the standard store's.
  const auto suite = SettingsStore::suite("group.com.wexton.Vidlark");
  ASSERT_TRUE(suite);
  EXPECT_EQ(SettingsStore::suite("group.com.wexton.Vidlark"), suite);
  EXPECT_NE(SettingsStore::standard(), suite);
  EXPECT_EQ(SettingsStore::standard(), SettingsStore::standard());
  // Empty names, names with a slash and hidden names give nullptr.
  for (const QString& bad : {QString(), QString("../escape"), QString("a/b"), QString(".hidden")}) {
    EXPECT_EQ(SettingsStore::suite(bad), nullptr) << bad.toStdString();
  }
  // The suite file's path follows XDG_CONFIG_HOME.
  const fs::path config = std::getenv("XDG_CONFIG_HOME");
  EXPECT_EQ(SettingsStore::fileForSuite("group.com.wexton.Vidlark"),
            config / "vidlark" / "group.com.wexton.Vidlark.json");
  SettingsStore::standard()->setBool("hasSeenOnboarding", true);
  SettingsStore::standard()->flush();
  // The standard store writes its own file in the same folder.
  EXPECT_TRUE(fs::exists(config / "vidlark" / "com.wexton.Vidlark.json"));
}

}  // namespace
}  // namespace vidlark::settings
