/*
 * Tests the settings window: its three tabs, the appearance picker, the library reset with its
 * confirmation, the storage-folder button over D-Bus, the camera-extension controls and runtime
 * facts, and the camera source picker with its asynchronously gathered device list. The fixture
 * builds one SettingsView lazily on the first view() call, handing it fake extension, settings,
 * camera and file-manager services. Tests that must change a fake before the view reads it either
 * set it up before the first view() call or reset view_ and call view() again. The view and the
 * test share the two settings stores, so writes from either side are observed through them.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDBusConnection>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QThreadPool>
#include <QUuid>

#include <condition_variable>
#include <map>
#include <mutex>

#include "app/AdvancedSettingsTab.h"
#include "app/CloseKeys.h"
#include "app/ExtensionManager.h"
#include "app/GeneralSettingsTab.h"
#include "app/SettingsForm.h"
#include "app/SettingsView.h"
#include "app/ShellTexts.h"
#include "app/VideoDevicesTab.h"
#include "library/LibraryMessages.h"
#include "mainwindow/ColorScheme.h"
#include "platform/settings/SettingsStore.h"
#include "settings/SharedSettingsKey.h"
#include "testing/media/TestCaptureDeviceProvider.h"
#include "tests/library/LibraryTestSupport.h"
#include "tests/support/DBusTestSession.h"
#include "tests/support/FakeFileManager.h"

namespace vidlark {
namespace {

using library::OverlayFolder;
using library::testing::imageItem;
using library::testing::videoItem;
using library::testing::writeAll;

// Fake extension backend that records each request as "verb identifier" in calls and keeps the
// last delegate, so a test can play the system's answer by calling that delegate's callbacks
// directly.
class RecordingBackend final : public sysext::SystemExtensionManager {
 public:
  void submitActivation(const QString& identifier, sysext::ExtensionRequestDelegate& delegate) override {
    calls.push_back("activate " + identifier);
    lastDelegate = &delegate;
  }
  void submitDeactivation(const QString& identifier, sysext::ExtensionRequestDelegate& delegate) override {
    calls.push_back("deactivate " + identifier);
    lastDelegate = &delegate;
  }
  void submitSetUp(const QString& identifier, sysext::ExtensionRequestDelegate& delegate) override {
    calls.push_back("set up " + identifier);
    lastDelegate = &delegate;
  }
  bool startsExtensionAtLogin() const override { return atLogin; }

  QStringList calls;
  // Overwritten by every submit call, so it always refers to the delegate of the most recent
  // request.
  sysext::ExtensionRequestDelegate* lastDelegate = nullptr;
  // Read by startsExtensionAtLogin(); a test flips it before the view is built to get the
  // until-log-out note.
  bool atLogin = true;
};

// The texts of a section's labels, top to bottom.
QStringList labelTexts(const QWidget& section) {
  QStringList texts;
  // findChildren searches recursively, so labels nested in inner layouts or group boxes are
  // included too.
  for (const QLabel* label : section.findChildren<QLabel*>()) {
    texts << label->text();
  }
  return texts;
}

// Returns the first label whose text matches exactly, or nullptr; callers assert non-null before
// dereferencing.
const QLabel* labelWithText(const QWidget& section, const QString& text) {
  for (const QLabel* label : section.findChildren<QLabel*>()) {
    if (label->text() == text) {
      return label;
    }
  }
  return nullptr;
}

// Builds on the library fixture, which supplies controller(), root(), inLibrary(), libraryDir()
// and manifestPath() used throughout.
class SettingsViewTest : public library::testing::LibraryFixture {
 protected:
  void SetUp() override {
    // The fixture keeps a raw pointer while ownership passes to the ExtensionManager below, so
    // backend_ stays valid only as long as manager_ lives.
    backend_ = new RecordingBackend;
    manager_ = std::make_unique<ExtensionManager>(std::unique_ptr<sysext::SystemExtensionManager>(backend_));
  }

  // The view is built once; bundlePath is honoured only on that first call and ignored afterwards,
  // so a test wanting another bundle must pass it on its first view() call.
  SettingsView& view(QString bundlePath = QString()) {
    if (!view_) {
      view_ = std::make_unique<SettingsView>(
          SettingsView::Services{controller(), *manager_, standard_, suite_, cameras_,
                                 desktop::FileManager(fileManagerBus_,
                                                      [this](const QUrl& folder) {
                                                        // Records folders handed to this fallback opener;
                                                        // the storage-folder test expects it to stay empty
                                                        // when the D-Bus file manager answers.
                                                        openedFolders_.push_back(folder);
                                                        return true;
                                                      }),
                                 bundlePath.isEmpty() ? root() + "/lib/vidlark" : bundlePath, "/usr"});
    }
    return *view_;
  }
  GeneralSettingsTab& general() { return view().generalTab(); }

  // Presses the reset button and answers the confirmation with one of its buttons.
  void resetAnswering(QAbstractButton* (GeneralSettingsTab::*button)() const) {
    general().resetButton().click();
    ASSERT_NE(general().resetConfirmation(), nullptr);
    QAbstractButton* answer = (general().*button)();
    ASSERT_NE(answer, nullptr);
    answer->click();
    // Waits for the tab to drop its confirmation before the caller inspects what the answer did.
    ASSERT_TRUE(test::waitUntil([&] { return general().resetConfirmation() == nullptr; }));
  }

  std::shared_ptr<settings::SettingsStore> standard_ = std::make_shared<settings::SettingsStore>();
  std::shared_ptr<settings::SettingsStore> suite_ = std::make_shared<settings::SettingsStore>();
  std::shared_ptr<media::TestCaptureDeviceProvider> cameras_ = std::make_shared<media::TestCaptureDeviceProvider>();
  // Starts as an unconnected, unnamed connection; the storage-folder test replaces it with a real
  // bus connection before the view is first built.
  QDBusConnection fileManagerBus_{QString()};
  std::vector<QUrl> openedFolders_;
  // Declared before manager_ and view_; members are destroyed in reverse order, so the view goes
  // first, then the manager that owns the backend.
  RecordingBackend* backend_ = nullptr;
  std::unique_ptr<ExtensionManager> manager_;
  std::unique_ptr<SettingsView> view_;
};

TEST_F(SettingsViewTest, ThreeTabsInAFixedFrame) {
  QTabWidget& tabs = view().tabs();
  ASSERT_EQ(tabs.count(), 3);
  EXPECT_EQ(tabs.tabText(0), "General");
  EXPECT_EQ(tabs.tabText(1), "Advanced");
  EXPECT_EQ(tabs.tabText(2), "Video Devices");
  for (int index = 0; index < 3; ++index) {
    EXPECT_FALSE(tabs.tabIcon(index).isNull()) << index;
  }
  // Equal minimum and maximum sizes mean the window cannot be resized.
  EXPECT_EQ(view().minimumSize(), QSize(480, 340));
  EXPECT_EQ(view().maximumSize(), QSize(480, 340));
}

TEST_F(SettingsViewTest, TheAppearancePickerStoresTheChoiceAndTheWindowFollowsIt) {
  // With no stored appearance the light segment starts checked and the window uses the light
  // palette.
  EXPECT_TRUE(general().lightButton().isChecked());
  EXPECT_EQ(view().palette().color(QPalette::Window), mainwindow::lightPalette().color(QPalette::Window));

  general().darkButton().click();
  EXPECT_TRUE(standard_->boolean(StandardDefaultsKey::appearanceIsDark));
  EXPECT_EQ(view().palette().color(QPalette::Window), mainwindow::darkPalette().color(QPalette::Window));

  // Another window writing the key moves the picker and the window too.
  standard_->setBool(StandardDefaultsKey::appearanceIsDark, false);
  // The picker follows the store through a change notification rather than at once, hence the
  // wait.
  ASSERT_TRUE(test::waitUntil([&] { return general().lightButton().isChecked(); }));
  EXPECT_EQ(view().palette().color(QPalette::Window), mainwindow::lightPalette().color(QPalette::Window));
}

// Two folders and no items: the confirmation text must show these counts as they are when the
// button is pressed.
TEST_F(SettingsViewTest, ResetIsEnabledByAnItemOrAFolderAndConfirmsWithTheCountsOfTheMoment) {
  controller().load();
  EXPECT_FALSE(general().resetButton().isEnabled());
  EXPECT_EQ(general().videosOnDisk().text(), "None");

  controller().setFolders({{QUuid::createUuid(), "Show"}, {QUuid::createUuid(), "Ads"}});
  controller().save();
  EXPECT_TRUE(general().resetButton().isEnabled());

  general().resetButton().click();
  QMessageBox* dialog = general().resetConfirmation();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->text(), "Reset all Vidlark data?");
  EXPECT_EQ(dialog->informativeText(),
            "This permanently deletes all 0 images/videos and 2 folders from your Vidlark library, including the "
            "files on disk. This cannot be undone.");
  EXPECT_EQ(general().deleteEverythingButton()->text(), "Delete Everything");
  // The destructive role is what tells the message box to treat the button as the dangerous
  // choice.
  EXPECT_EQ(dialog->buttonRole(general().deleteEverythingButton()), QMessageBox::DestructiveRole);
  general().cancelButton()->click();
  ASSERT_TRUE(test::waitUntil([&] { return general().resetConfirmation() == nullptr; }));
  // Cancelling leaves the folders in memory untouched.
  EXPECT_EQ(controller().folders().size(), 2U);

  // Escape closes it the same way.
  general().resetButton().click();
  ASSERT_NE(general().resetConfirmation(), nullptr);
  QTest::keyClick(general().resetConfirmation(), Qt::Key_Escape);
  ASSERT_TRUE(test::waitUntil([&] { return general().resetConfirmation() == nullptr; }));
  EXPECT_EQ(controller().folders().size(), 2U);
  // The manifest on disk still lists both folders, so neither cancel nor Escape wrote anything.
  EXPECT_EQ(library::LibraryManifest::decode(library::testing::readAll(manifestPath()))->manifest.folders.size(), 2U);

  ASSERT_NO_FATAL_FAILURE(resetAnswering(&GeneralSettingsTab::deleteEverythingButton));
  EXPECT_TRUE(controller().folders().empty());
  EXPECT_TRUE(controller().items().empty());
  EXPECT_FALSE(general().resetButton().isEnabled());
  // A reset that removed every file leaves the problem line hidden.
  EXPECT_TRUE(general().resetProblem().isHidden());
}

TEST_F(SettingsViewTest, VideosOnDiskCountsCopiedVideosAndTheirPostersOnly) {
  // The image's 5000 bytes are never counted; only the video and its poster are.
  const library::OverlayLibraryItem image = imageItem("Logo");
  const library::OverlayLibraryItem video = videoItem("Intro");
  writeAll(inLibrary(image.fileName), QByteArray(5000, 'i'));
  writeAll(inLibrary(video.fileName), QByteArray(1200, 'v'));
  writeAll(inLibrary(*video.posterFileName), QByteArray(300, 'p'));
  // The manifest lists only the image, so after loading the count reads "None" although the video
  // files already exist on disk.
  writeAll(manifestPath(), library::LibraryManifest{{image}, {}}.encode());
  controller().load();
  EXPECT_EQ(general().videosOnDisk().text(), "None");  // images only

  // Adding the video makes its 1200 bytes plus its poster's 300 count, 1500 in all.
  controller().setItems({image, video});
  EXPECT_EQ(general().videosOnDisk().text(), "2 KB");  // 1,500 bytes
  EXPECT_TRUE(general().resetButton().isEnabled());
}

TEST_F(SettingsViewTest, AResetThatLeavesFilesSaysWhichOnes) {
  const library::OverlayLibraryItem stuck = imageItem("Stuck");
  const library::OverlayLibraryItem fine = imageItem("Fine");
  // A name that cannot be removed as a file: a folder with something in it.
  writeAll(inLibrary(stuck.fileName) + "/inside", "x");
  writeAll(inLibrary(fine.fileName), "png");
  writeAll(manifestPath(), library::LibraryManifest{{stuck, fine}, {}}.encode());
  controller().load();
  // An earlier error is set so the test can see that the reset problem line shows the left-over
  // files, not this message.
  controller().setLastError("an earlier message");

  general().resetButton().click();
  // Two image items and no folders in the confirmation's counts.
  EXPECT_NE(general().resetConfirmation()->informativeText().indexOf("all 2 images/videos and 0 folders"), -1);
  general().deleteEverythingButton()->click();
  ASSERT_TRUE(test::waitUntil([&] { return general().resetConfirmation() == nullptr; }));
  // The items are cleared from the controller even though one file stayed on disk.
  EXPECT_TRUE(controller().items().empty());
  EXPECT_FALSE(general().resetProblem().isHidden());
  EXPECT_EQ(general().resetProblem().text(), library::messages::resetLeftFiles({stuck.fileName}));
  // Plain text, so a file name containing markup shows literally instead of being rendered.
  EXPECT_EQ(general().resetProblem().textFormat(), Qt::PlainText);
  // The failure on one file does not stop the others from being deleted.
  EXPECT_FALSE(QFileInfo::exists(inLibrary(fine.fileName)));
}

// Runs a private D-Bus session with a fake file manager exported at the freedesktop FileManager1
// path and service name, and points the fixture's bus at the same session under a second
// connection name before the view is created.
TEST_F(SettingsViewTest, ShowStorageFolderSelectsTheLibraryFolderInTheFileManager) {
  test::DBusTestSession session;
  QDBusConnection host = QDBusConnection::connectToBus(session.address(), "settings-file-manager");
  ASSERT_TRUE(host.isConnected());
  test::FakeFileManager fake;
  ASSERT_TRUE(host.registerObject("/org/freedesktop/FileManager1", &fake, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(host.registerService("org.freedesktop.FileManager1"));
  fileManagerBus_ = QDBusConnection::connectToBus(session.address(), "settings-client");

  // This first general() call builds the view, so it picks up the session connection set just
  // above.
  EXPECT_EQ(general().showStorageFolderButton().text(), "Show Storage Folder in File Manager");
  general().showStorageFolderButton().click();
  ASSERT_TRUE(test::waitUntil([&] { return !fake.shown.isEmpty(); }));
  // The library folder is passed as one file URL in a single call.
  EXPECT_EQ(fake.shown, (QList<QStringList>{{QUrl::fromLocalFile(libraryDir()).toString()}}));
  EXPECT_TRUE(openedFolders_.empty());
  // The view goes first so nothing still uses the fixture's connection, then both named
  // connections are dropped; Qt keeps named connections registered until disconnectFromBus is
  // called.
  view_.reset();
  fileManagerBus_ = QDBusConnection(QString());
  QDBusConnection::disconnectFromBus("settings-file-manager");
  QDBusConnection::disconnectFromBus("settings-client");
}

TEST_F(SettingsViewTest, TheExtensionControlsGoThroughTheManagerAndItsStatusIsShownAsItChanges) {
  AdvancedSettingsTab& advanced = view().advancedTab();
  EXPECT_EQ(advanced.statusLine().text(), "Idle");
  advanced.activateButton().click();
  // Clicking shows a pending status at once, before the backend answers.
  EXPECT_EQ(advanced.statusLine().text(), "Activation requested…");
  backend_->lastDelegate->requestNeedsUserApproval();
  // Once the delegate reports that approval is needed, the status line mirrors the manager's own
  // status text.
  EXPECT_EQ(advanced.statusLine().text(), manager_->statusText());
  advanced.deactivateButton().click();
  EXPECT_EQ(advanced.statusLine().text(), "Deactivation requested…");
  // A failure's reason reaches the user as it is, never as markup.
  backend_->lastDelegate->requestDidFailWithError("<b>unit</b> & co");
  EXPECT_EQ(advanced.statusLine().text(), "Request failed: <b>unit</b> & co");
  EXPECT_EQ(advanced.statusLine().textFormat(), Qt::PlainText);
  advanced.setUpDeviceButton().click();
  // Each button reaches the backend once, in the order clicked, all for the same extension
  // identifier.
  EXPECT_EQ(backend_->calls,
            (QStringList{"activate com.wexton.Vidlark.CameraExtension", "deactivate com.wexton.Vidlark.CameraExtension",
                         "set up com.wexton.Vidlark.CameraExtension"}));
  for (QPushButton* button :
       {&advanced.activateButton(), &advanced.deactivateButton(), &advanced.setUpDeviceButton()}) {
    EXPECT_FALSE(button->toolTip().isEmpty()) << button->text().toStdString();
  }
}

// The at-login answer is read when the tab is built: the first view sees true and shows no note,
// and only the rebuilt view sees false.
TEST_F(SettingsViewTest, AnExtensionStartedOnlyUntilLogOutIsSaidSo) {
  EXPECT_EQ(view().advancedTab().untilLogOutNote(), nullptr);
  view_.reset();
  backend_->atLogin = false;
  const QLabel* note = view().advancedTab().untilLogOutNote();
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(),
            "Vidlark runs from a folder that other users can write to, so its camera extension is started only until "
            "you log out, never at login. Install Vidlark, or press Activate again after logging in.");
}

TEST(AdvancedSettingsTabTest, TheInstallCaptionNamesThePackageOrThePrefix) {
  // For the "/usr" prefix the caption names the distribution package; any other prefix gets the
  // cmake install wording.
  EXPECT_EQ(ShellTexts::installCaption("/usr"), "Install the Vidlark package (it installs into /usr), then relaunch.");
  EXPECT_EQ(ShellTexts::installCaption("/usr/local"),
            "Install Vidlark into /usr/local (cmake --install), then relaunch.");
}

// Prefix matching is by whole path components: a trailing slash on the prefix still matches, a
// sibling name that merely shares the prefix text does not, and the prefix itself is not inside
// itself.
TEST(AdvancedSettingsTabTest, TheTreeIsInstalledOnlyInsideThePrefix) {
  const struct {
    const char* bundle;
    const char* prefix;
    bool installed;
  } cases[] = {
      {"/usr/lib/vidlark", "/usr", true},
      {"/usr/local/lib/vidlark", "/usr/local/", true},
      {"/usr/local/lib/vidlark", "/usr", true},  // a folder below the prefix
      {"/usrlocal/lib/vidlark", "/usr", false},  // a name that only begins with the prefix
      {"/usr", "/usr", false},
      {"/home/me/vidlark/build/lib/vidlark", "/usr", false},
      {"/media/me/VIDLARK/lib/vidlark", "/usr", false},
  };
  for (const auto& [bundle, prefix, installed] : cases) {
    EXPECT_EQ(AdvancedSettingsTab::isInstalledUnder(bundle, prefix), installed) << bundle << " in " << prefix;
  }
}

TEST_F(SettingsViewTest, RuntimeFactsAndTheEmbeddedExtensionsAreReadEachTimeTheTabIsShown) {
  // This bundle lies outside "/usr" and has no Contents folder yet, so the first read reports it
  // as not installed and finds no identifier or extensions.
  const QString bundle = root() + "/build/lib/vidlark";
  AdvancedSettingsTab& advanced = view(bundle).advancedTab();
  QStringList runtime = labelTexts(advanced.runtimeSection());
  EXPECT_TRUE(runtime.contains(bundle));
  EXPECT_TRUE(runtime.contains("In /usr"));
  const QLabel* no = labelWithText(advanced.runtimeSection(), "No");
  ASSERT_NE(no, nullptr);
  // Not-installed is shown in orange and the missing embedded extensions in red.
  EXPECT_EQ(no->palette().color(QPalette::WindowText), form::orange());
  EXPECT_TRUE(runtime.contains("Install the Vidlark package (it installs into /usr), then relaunch."));
  EXPECT_TRUE(runtime.contains("unknown"));  // no identifier
  const QLabel* none =
      labelWithText(advanced.embeddedSection(), "No .systemextension found in Contents/Library/SystemExtensions");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->palette().color(QPalette::WindowText), form::red());

  // Written after the tab was built, so these files are seen only because showing the tab reads
  // the facts again.
  writeAll(bundle + "/Contents/Info.plist",
           "<plist><dict><key>CFBundleIdentifier</key><string>com.wexton.Vidlark</string></dict></plist>");
  const QString extensions = bundle + "/Contents/Library/SystemExtensions/";
  writeAll(extensions + "a.systemextension/Contents/Info.plist",
           "<plist><dict><key>CFBundleIdentifier</key><string>com.wexton.Vidlark.CameraExtension</string>"
           "<key>CMIOExtension</key><dict><key>CMIOExtensionMachServiceName</key><string>cam.service</string>"
           "</dict></dict></plist>");
  // The identifier uses XML entities, so the decoded value is "<i>other", which must appear
  // literally.
  writeAll(extensions + "b.systemextension/Contents/Info.plist",
           "<plist><dict><key>CFBundleIdentifier</key><string>&lt;i&gt;other</string></dict></plist>");
  view().tabs().setCurrentWidget(&advanced);
  view().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));

  runtime = labelTexts(advanced.runtimeSection());
  EXPECT_TRUE(runtime.contains("com.wexton.Vidlark"));
  EXPECT_FALSE(runtime.contains("unknown"));
  // Both extension bundles are found, one per folder ending in .systemextension.
  ASSERT_EQ(advanced.embeddedExtensions().size(), 2U);
  // Each bundle's two rows, in the order the folder lists the bundles (not sorted).
  const std::map<QString, QStringList> rows{
      {extensions + "a.systemextension",
       {"Bundle ID", "com.wexton.Vidlark.CameraExtension", "Service unit", "cam.service"}},
      {extensions + "b.systemextension", {"Bundle ID", "<i>other", "Service unit", "missing"}}};
  QStringList expected;
  for (const EmbeddedExtensionInfo& info : advanced.embeddedExtensions()) {
    ASSERT_TRUE(rows.count(info.path)) << info.path.toStdString();
    expected << rows.at(info.path);
  }
  EXPECT_EQ(labelTexts(advanced.embeddedSection()), expected);
  // The extension whose identifier is the expected camera extension is green; any other identifier
  // is red.
  EXPECT_EQ(labelWithText(advanced.embeddedSection(), "com.wexton.Vidlark.CameraExtension")
                ->palette()
                .color(QPalette::WindowText),
            form::green());
  const QLabel* other = labelWithText(advanced.embeddedSection(), "<i>other");
  EXPECT_EQ(other->palette().color(QPalette::WindowText), form::red());
  EXPECT_EQ(other->textFormat(), Qt::PlainText);
}

TEST_F(SettingsViewTest, AnInstalledTreeSaysYesWithoutTheInstallCaption) {
  // Built directly with a path under its prefix, so no view or file system is needed for the
  // installed case.
  AdvancedSettingsTab advanced(*manager_, "/usr/lib/vidlark", "/usr");
  const QLabel* yes = labelWithText(advanced.runtimeSection(), "Yes");
  ASSERT_NE(yes, nullptr);
  EXPECT_EQ(yes->palette().color(QPalette::WindowText), form::green());
  for (const QString& text : labelTexts(advanced.runtimeSection())) {
    // The install caption is left out entirely when the tree is installed.
    EXPECT_FALSE(text.startsWith("Install Vidlark")) << text.toStdString();
  }
}

// A camera list whose next answer can be held back until the test lets it go.
class GatedProvider final : public media::CaptureDeviceProvider {
 public:
  std::vector<media::CaptureDevice> devices() override {
    std::unique_lock lock(mutex_);
    ++calls_;
    // The hold applies to this one call only; later calls answer straight away unless
    // holdNextAnswer is called again.
    const bool held = holdNext_;
    holdNext_ = false;
    // The answer is copied before any waiting, so setAnswer after the call has started does not
    // change what this call returns.
    std::vector<media::CaptureDevice> answer = answer_;
    // Wakes waitForCalls, which waits on the same condition variable for the call count.
    changed_.notify_all();
    if (held) {
      // Blocks this worker thread, releasing the mutex while waiting, until release() sets
      // released_.
      changed_.wait(lock, [this] { return released_; });
    }
    return answer;
  }
  void setAnswer(std::vector<media::CaptureDevice> answer) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
  }
  void holdNextAnswer() {
    std::lock_guard lock(mutex_);
    holdNext_ = true;
    // Re-arms the gate; without clearing released_, an earlier release would let the next held
    // call through at once.
    released_ = false;
  }
  void waitForCalls(int count) {
    std::unique_lock lock(mutex_);
    // Lets the test know the given number of calls have started and taken their answers.
    changed_.wait(lock, [&] { return calls_ >= count; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<media::CaptureDevice> answer_;
  int calls_ = 0;
  bool holdNext_ = false;
  // Starts true so a call that was never held has nothing to wait for.
  bool released_ = true;
};

media::CaptureDevice camera(const char* id, const char* name) {
  return media::TestCaptureDeviceProvider::testDevice(id, name);
}

// Item texts in picker order, including the "Automatic" entry at index 0.
QStringList pickerTexts(const QComboBox& picker) {
  QStringList texts;
  for (int index = 0; index < picker.count(); ++index) {
    texts << picker.itemText(index);
  }
  return texts;
}

TEST_F(SettingsViewTest, TheSourcePickerOffersAutomaticAndEveryCameraButOurOwnAndWritesOnlyWhenTheUserPicks) {
  // A stored choice for a camera that is not in the list, to check that showing the list never
  // overwrites it.
  cameras_->setDevices({camera("cam-1", "Desk Cam"), camera("own", "Vidlark"), camera("cam-2", "Vidlark Pro")});
  suite_->setString(SharedSettingsKey::selectedCameraUniqueID, "unplugged");
  VideoDevicesTab& tab = view().videoDevicesTab();
  QComboBox& picker = tab.sourcePicker();
  EXPECT_EQ(pickerTexts(picker), QStringList{"Automatic"});  // until the first answer

  QSignalSpy arrived(&tab, &VideoDevicesTab::devicesChanged);
  view().tabs().setCurrentWidget(&tab);
  view().show();  // coming on screen gathers the list
  ASSERT_TRUE(arrived.wait());
  // The entry named exactly like the application's own camera is left out, while one whose name
  // only starts the same way is kept.
  EXPECT_EQ(tab.devices(), (std::vector<CameraOption>{{"cam-1", "Desk Cam"}, {"cam-2", "Vidlark Pro"}}));
  EXPECT_EQ(pickerTexts(picker), (QStringList{"Automatic", "Desk Cam", "Vidlark Pro"}));
  // The stored camera is not plugged in: no option is shown and the setting stays.
  EXPECT_EQ(picker.currentIndex(), -1);
  EXPECT_EQ(suite_->string(SharedSettingsKey::selectedCameraUniqueID), "unplugged");

  picker.setFocus();
  // From index -1 the first Down key selects index 0, "Automatic".
  QTest::keyClick(&picker, Qt::Key_Down);  // the user picks "Automatic"
  EXPECT_EQ(picker.currentIndex(), 0);
  // Automatic is stored as an empty string, distinct from the setting being absent.
  EXPECT_EQ(suite_->string(SharedSettingsKey::selectedCameraUniqueID), std::optional<QString>(""));
  QTest::keyClick(&picker, Qt::Key_Down);
  // Only the user's picks write the setting; list refreshes never do.
  EXPECT_EQ(suite_->string(SharedSettingsKey::selectedCameraUniqueID), "cam-1");

  // Unplugged, refreshed: the choice is kept.
  cameras_->setDevices({camera("cam-2", "Vidlark Pro")});
  tab.refreshButton().click();
  ASSERT_TRUE(arrived.wait());
  EXPECT_EQ(pickerTexts(picker), (QStringList{"Automatic", "Vidlark Pro"}));
  // After a refresh without cam-1 the picker shows no selection, yet the stored choice is kept.
  EXPECT_EQ(picker.currentIndex(), -1);
  EXPECT_EQ(suite_->string(SharedSettingsKey::selectedCameraUniqueID), "cam-1");

  // A choice written elsewhere is shown.
  suite_->setString(SharedSettingsKey::selectedCameraUniqueID, "cam-2");
  // A write by another window reaches the picker through the store's notification, hence the wait.
  ASSERT_TRUE(test::waitUntil([&] { return picker.currentIndex() == 1; }));
}

// Two overlapping refreshes: answers are applied in arrival order, not request order, and a late
// answer for a destroyed tab must never emit.
TEST_F(SettingsViewTest, EachAnswerReplacesTheListAsItArrivesAndAnAnswerForAGoneTabIsDropped) {
  auto provider = std::make_shared<GatedProvider>();
  auto tab = std::make_unique<VideoDevicesTab>(suite_, provider);
  QSignalSpy arrived(tab.get(), &VideoDevicesTab::devicesChanged);

  provider->setAnswer({camera("old", "Old Cam")});
  provider->holdNextAnswer();
  tab->refreshDevices();
  // Ensures the first call has already taken the "old" answer before the answer is switched.
  provider->waitForCalls(1);
  provider->setAnswer({camera("new", "New Cam")});
  tab->refreshDevices();
  ASSERT_TRUE(arrived.wait());
  // The second request, not held, answers first and its list is applied.
  EXPECT_EQ(tab->devices(), (std::vector<CameraOption>{{"new", "New Cam"}}));
  provider->release();  // the first request answers last, and its list stands
  ASSERT_TRUE(arrived.wait());
  EXPECT_EQ(tab->devices(), (std::vector<CameraOption>{{"old", "Old Cam"}}));

  provider->holdNextAnswer();
  tab->refreshDevices();
  // The third call must have started before the tab is destroyed, so its answer really arrives
  // after the tab is gone.
  provider->waitForCalls(3);
  tab.reset();
  provider->release();
  // Lets the worker finish, then processEvents delivers anything queued, so a late emission would
  // show in the count.
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  // Only the first two answers emitted; the third was dropped.
  EXPECT_EQ(arrived.count(), 2);
}

TEST_F(SettingsViewTest, EscapeInTheSourcePickersOpenListClosesTheListFirstAndThenTheWindow) {
  // Arms the standard close keys on the settings window before it is shown.
  closeOnStandardKeys(view());
  VideoDevicesTab& tab = view().videoDevicesTab();
  view().tabs().setCurrentWidget(&tab);
  view().show();
  view().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
  QComboBox& picker = tab.sourcePicker();
  picker.setFocus();
  picker.showPopup();
  ASSERT_TRUE(test::waitUntil([&] { return picker.view()->isVisible(); }));
  // The open list takes the key, as the desktop hands it the keys while it is open.
  QTest::keyClick(picker.view(), Qt::Key_Escape);
  EXPECT_FALSE(picker.view()->isVisible());
  EXPECT_TRUE(view().isVisible());
  // With the list closed, the same key on the picker now closes the whole window.
  QTest::keyClick(&picker, Qt::Key_Escape);
  EXPECT_FALSE(view().isVisible());
}

TEST_F(SettingsViewTest, TheResetConfirmationIsWideAndItsDeletingActionIsRed) {
  controller().load();
  controller().setFolders({{QUuid::createUuid(), "Show"}});
  controller().save();
  view().show();
  general().resetButton().click();
  QMessageBox* dialog = general().resetConfirmation();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(test::waitUntil([&] { return dialog->isVisible(); }));
  // The confirmation is at least 400 pixels wide.
  EXPECT_GE(dialog->width(), 400);
  // The question in at most three lines at the width it is given.
  const QLabel* question = nullptr;
  for (const QLabel* label : dialog->findChildren<QLabel*>()) {
    if (label->text() == dialog->informativeText()) {
      question = label;
    }
  }
  ASSERT_NE(question, nullptr);
  // Lines are the label's height at its width divided by line spacing, with integer division; for
  // example a 51-pixel height with 17-pixel spacing gives 3.
  const int lines = question->heightForWidth(question->width()) / QFontMetrics(question->font()).lineSpacing();
  EXPECT_LE(lines, 3) << question->width();
  const QColor red = form::red();
  // Only the delete button's active text colour is red; the cancel button keeps another colour.
  EXPECT_EQ(general().deleteEverythingButton()->palette().color(QPalette::Active, QPalette::ButtonText), red);
  EXPECT_NE(general().cancelButton()->palette().color(QPalette::Active, QPalette::ButtonText), red);
  general().cancelButton()->click();
}

TEST_F(SettingsViewTest, TheChosenAppearanceSegmentIsDrawnInTheAccentColourInBothAppearances) {
  // Both rounds reuse the one view built in the first round, so the second round checks that the
  // view follows the store change.
  for (const bool dark : {false, true}) {
    standard_->setBool(StandardDefaultsKey::appearanceIsDark, dark);
    view().show();
    const QPalette palette = dark ? mainwindow::darkPalette() : mainwindow::lightPalette();
    const QColor accent = palette.color(QPalette::Active, QPalette::Highlight);
    QAbstractButton& chosen = dark ? general().darkButton() : general().lightButton();
    QAbstractButton& other = dark ? general().lightButton() : general().darkButton();
    ASSERT_TRUE(chosen.isChecked());
    const QImage on = chosen.grab().toImage();
    const QImage off = other.grab().toImage();
    // One pixel a fifth of the way across at mid-height is sampled on each segment: the chosen one
    // must match the accent colour and the other must not.
    EXPECT_EQ(on.pixelColor(on.width() / 5, on.height() / 2), accent) << "dark " << dark;
    EXPECT_NE(off.pixelColor(off.width() / 5, off.height() / 2), accent) << "dark " << dark;
  }
}

TEST_F(SettingsViewTest, TheDangerZoneShowsInTheGeneralTabWithoutScrolling) {
  controller().load();
  controller().setFolders({{QUuid::createUuid(), "Show"}});
  controller().save();
  view().show();
  ASSERT_TRUE(test::waitUntil([&] { return general().resetButton().isVisible(); }));
  // Lets pending layout finish so the widget geometry reflects the shown window.
  QCoreApplication::processEvents();
  const QWidget* page = general().resetButton().parentWidget();
  // Walks up from the reset button to the enclosing scroll area that holds the tab's page.
  while (page && !qobject_cast<const QScrollArea*>(page)) {
    page = page->parentWidget();
  }
  ASSERT_NE(page, nullptr);
  const QWidget* viewport = static_cast<const QScrollArea*>(page)->viewport();
  const auto shown = [&](const QWidget& widget) {
    // The widget's rectangle in viewport coordinates must lie wholly inside the viewport, so
    // partly clipped counts as not shown.
    const QRect where(widget.mapTo(viewport, QPoint(0, 0)), widget.size());
    return viewport->rect().contains(where);
  };
  EXPECT_TRUE(shown(general().resetButton()));
  // Its caption too, the last line of the tab.
  const QLabel* caption = labelWithText(*general().resetButton().parentWidget(), ShellTexts::resetCaption());
  ASSERT_NE(caption, nullptr);
  EXPECT_TRUE(shown(*caption));
}

}  // namespace
}  // namespace vidlark
