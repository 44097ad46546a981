/*
 * Tests FileManager, which asks a file manager on the D-Bus session bus to show items. When none
 * answers, it falls back to a folder-opening callback. Each test connects to the bus from
 * DBusTestSession under a connection name of its own and disconnects that name at the end. The
 * first test serves a FakeFileManager under the org.freedesktop.FileManager1 name; the second
 * leaves that name unowned so the fallback runs.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>

#include <optional>
#include <vector>

#include "platform/desktop/FileManager.h"
#include "tests/support/DBusTestSession.h"
#include "tests/support/FakeFileManager.h"
#include "tests/support/QtTestHelpers.h"

namespace vidlark::desktop {
namespace {

class FileManagerTest : public ::testing::Test {
 protected:
  // Constructed afresh for each test; its address() is the bus that every connection here joins.
  test::DBusTestSession session_;
};

TEST_F(FileManagerTest, FilesGoToTheFileManagerOnTheBus) {
  QDBusConnection bus = QDBusConnection::connectToBus(session_.address(), QStringLiteral("file-manager-host"));
  ASSERT_TRUE(bus.isConnected());
  test::FakeFileManager fake;
  ASSERT_TRUE(
      bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fake, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));

  QDBusConnection client = QDBusConnection::connectToBus(session_.address(), QStringLiteral("file-manager-client"));
  QList<QUrl> opened;
  // The callback is the fallback for opening a folder, and its bool is taken as whether the folder
  // opened.
  FileManager manager(client, [&](const QUrl& folder) {
    opened.append(folder);
    return true;
  });
  std::optional<bool> shown;
  manager.showItems({QUrl::fromLocalFile(QStringLiteral("/tmp/Library/A B#1.png")),
                     QUrl(QStringLiteral("https://example.com/not-a-file.png"))},
                    [&](bool result) { shown = result; });
  // The test waits for both the fake's receipt of the call and the completion report, since the
  // reply arrives asynchronously.
  ASSERT_TRUE(test::waitUntil([&] { return !fake.shown.isEmpty() && shown.has_value(); }));
  EXPECT_EQ(shown, true);
  // Only local files, percent-encoded as file URIs.
  EXPECT_EQ(fake.shown.front(), (QStringList{QStringLiteral("file:///tmp/Library/A%20B%231.png")}));
  // The file manager answered, so the fallback was never called.
  EXPECT_TRUE(opened.isEmpty());
  // Qt keeps named connections registered until they are disconnected by name.
  QDBusConnection::disconnectFromBus(QStringLiteral("file-manager-host"));
  QDBusConnection::disconnectFromBus(QStringLiteral("file-manager-client"));
}

TEST_F(FileManagerTest, WithoutAFileManagerTheFolderIsOpened) {
  QDBusConnection client = QDBusConnection::connectToBus(session_.address(), QStringLiteral("lonely-client"));
  ASSERT_TRUE(client.isConnected());
  QList<QUrl> opened;
  bool folderOpens = true;
  FileManager manager(client, [&](const QUrl& folder) {
    opened.append(folder);
    return folderOpens;
  });
  std::vector<bool> reports;
  manager.showItems({QUrl::fromLocalFile(QStringLiteral("/tmp/Library/clip.mov"))},
                    [&](bool shown) { reports.push_back(shown); });
  ASSERT_TRUE(test::waitUntil([&] { return !reports.empty(); }));
  // With nobody owning the name, the fallback gets the item's parent folder.
  EXPECT_EQ(opened, (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/Library"))}));
  EXPECT_EQ(reports, std::vector<bool>{true});

  // Nothing opens the folder either: reported as not shown.
  folderOpens = false;
  manager.showItems({QUrl::fromLocalFile(QStringLiteral("/tmp/Library/clip.mov"))},
                    [&](bool shown) { reports.push_back(shown); });
  ASSERT_TRUE(test::waitUntil([&] { return reports.size() == 2; }));
  // The second report is false because the fallback said the folder did not open.
  EXPECT_EQ(reports, (std::vector<bool>{true, false}));
  opened.clear();

  // Nothing to show: nothing happens at all.
  manager.showItems({});
  manager.showItems({QUrl(QStringLiteral("https://example.com/x.png"))});
  // Lets any queued work run before checking that none happened; neither call passes a completion
  // callback, so only the fallback could show activity.
  QCoreApplication::processEvents();
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(reports.size(), 2u);
  QDBusConnection::disconnectFromBus(QStringLiteral("lonely-client"));
}

}  // namespace
}  // namespace vidlark::desktop
