/*
 * Death tests for the fatal paths of startup and of stream start and stop, plus one check that a
 * clean restart still works. Publishing the device identifier or the stream identifier a second
 * time on one host context must abort with a message that quotes the identifier. A stream whose
 * device carries a foreign source, or none, must abort in startStream and stopStream with a
 * message naming that source's description(). SetUp picks gtest's "threadsafe" death-test style,
 * which re-runs the test binary for each death statement instead of forking the running process.
 */
#include <gtest/gtest.h>

#include "extension/CameraExtensionIdentity.h"
#include "extension/CameraExtensionProviderSource.h"
#include "extension/CameraExtensionStreamSource.h"
#include "platform/cmio/ExtensionDevice.h"
#include "testing/cmio/TestHost.h"

namespace vidlark::extension {
namespace {

// A device source that is not the extension's.
class ForeignDeviceSource final : public cmio::DeviceSource {
 public:
  cmio::PropertySet availableProperties() const override { return {}; }
  cmio::Result<cmio::DeviceProperties> deviceProperties(const cmio::PropertySet&) override {
    return cmio::DeviceProperties{};
  }
  std::optional<cmio::Error> setDeviceProperties(const cmio::DeviceProperties&) override { return std::nullopt; }
  // The fatal message quotes this description, so the expected text must match it exactly.
  std::string description() const override { return "ForeignDeviceSource"; }
};

class StartupDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StartupDeathTest, ADeviceWhoseIdentifierIsTakenCannotBeAdded) {
  EXPECT_DEATH(
      {
        cmio::TestHost host;
        // Something else on the host already publishes a device under the camera's identifier.
        host.context().publishIdentifier(deviceIdentifier(), "device");
        CameraExtensionProviderSource source(host.context(), nullptr);
      },
      "Failed to add device: a device with the identifier 0C251023-D673-4340-86E9-1517AF1B0D01 is already published");
}

TEST_F(StartupDeathTest, ASecondDeviceWithTheSameStreamCannotAddItsStream) {
  EXPECT_DEATH(
      {
        cmio::TestHost host;
        CameraExtensionDeviceSource first(host.context(), "Vidlark");
        CameraExtensionDeviceSource second(host.context(), "Vidlark");
      },
      "Failed to add stream: a stream with the identifier 0C251023-D673-4340-86E9-1517AF1B0D02 is already published");
}

// The same 1280 x 720 BGRA format at a fixed 1/30 that the extension itself publishes.
cmio::StreamFormat videoFormat() {
  return cmio::StreamFormat{
      cmio::VideoFormatDescription::create(cmio::kPixelFormat32BGRA, 1280, 720).value(), {1, 30}, {1, 30}, {}};
}

TEST_F(StartupDeathTest, AStartOrStopReachingAForeignDeviceSourceIsFatal) {
  cmio::TestHost host;
  ForeignDeviceSource foreign;
  cmio::ExtensionDevice device(host.context(), "Other", *cmio::Uuid::parse("11111111-2222-3333-4444-555555555555"),
                               std::nullopt, &foreign);
  CameraExtensionStreamSource stream(host.context(), "Other.Video",
                                     *cmio::Uuid::parse("11111111-2222-3333-4444-666666666666"), videoFormat(), device);
  // Both directions check the device's source type, so start and stop each abort on their own.
  EXPECT_DEATH(stream.startStream(), "Unexpected source type ForeignDeviceSource");
  EXPECT_DEATH(stream.stopStream(), "Unexpected source type ForeignDeviceSource");
}

TEST_F(StartupDeathTest, AStartReachingADeviceWithoutSourceIsFatal) {
  cmio::TestHost host;
  // A device with no source at all is reported under the name "none".
  cmio::ExtensionDevice device(host.context(), "Other", *cmio::Uuid::parse("11111111-2222-3333-4444-555555555555"),
                               std::nullopt, nullptr);
  CameraExtensionStreamSource stream(host.context(), "Other.Video",
                                     *cmio::Uuid::parse("11111111-2222-3333-4444-666666666666"), videoFormat(), device);
  EXPECT_DEATH(stream.startStream(), "Unexpected source type none");
}

TEST_F(StartupDeathTest, TheExtensionStartsOnceWhenAloneOnItsHost) {
  cmio::TestHost host;
  { CameraExtensionProviderSource first(host.context(), nullptr); }
  // Gone objects withdraw their identifiers: a restart on the same host works.
  CameraExtensionProviderSource again(host.context(), nullptr);
  // The first provider's identifiers went away with it at the end of its scope, so this one
  // publishes its single device again.
  EXPECT_EQ(again.provider().devices().size(), 1u);
}

}  // namespace
}  // namespace vidlark::extension
