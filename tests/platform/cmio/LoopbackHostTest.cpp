#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/cmio/ExtensionDevice.h"
#include "platform/cmio/ExtensionProvider.h"
#include "platform/cmio/ExtensionStream.h"
#include "platform/cmio/LoopbackHost.h"
#include "platform/cmio/LoopbackOutput.h"
#include "testing/cmio/TestHost.h"
#include "tests/support/TempDir.h"

namespace vidlark::cmio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A minimal extension: one device with one stream that counts what reaches it.
class CountingSources final : public ProviderSource, public DeviceSource, public StreamSource {
 public:
  explicit CountingSources(Context& context)
      : provider(*this, context),
        device(context, "Cam", *Uuid::parse("AAAAAAAA-0000-0000-0000-000000000001"), std::nullopt, this),
        stream("Cam.Video", *Uuid::parse("AAAAAAAA-0000-0000-0000-000000000002"), StreamDirection::source,
               StreamClockType::hostTime, *this) {
    device.addStream(stream);
    provider.addDevice(device);
  }

  std::optional<Error> connectClient(const Client&) override {
    ++connects;
    return std::nullopt;
  }
  void disconnectClient(const Client&) override { ++disconnects; }
  PropertySet availableProperties() const override { return {}; }
  Result<ProviderProperties> providerProperties(const PropertySet&) override { return ProviderProperties{}; }
  std::optional<Error> setProviderProperties(const ProviderProperties&) override { return std::nullopt; }
  Result<DeviceProperties> deviceProperties(const PropertySet&) override { return DeviceProperties{}; }
  std::optional<Error> setDeviceProperties(const DeviceProperties&) override { return std::nullopt; }
  std::string description() const override { return "CountingSources"; }
  std::vector<StreamFormat> formats() const override {
    return {StreamFormat{VideoFormatDescription::create(kPixelFormat32BGRA, 1280, 720).value(), {1, 30}, {1, 30}, {}}};
  }
  int activeFormatIndex() const override { return 0; }
  void setActiveFormatIndex(int) override {}
  Result<StreamProperties> streamProperties(const PropertySet&) override { return StreamProperties{}; }
  std::optional<Error> setStreamProperties(const StreamProperties&) override { return std::nullopt; }
  bool authorizedToStartStream(const Client&) override { return true; }
  std::optional<Error> startStream() override {
    ++starts;
    return std::nullopt;
  }
  std::optional<Error> stopStream() override {
    ++stops;
    return std::nullopt;
  }

  std::atomic<int> connects{0}, disconnects{0}, starts{0}, stops{0};
  ExtensionProvider provider;
  ExtensionDevice device;
  ExtensionStream stream;
};

class LoopbackHostTest : public test::TempDirTest {
 protected:
  LoopbackHost::Options options() const {
    LoopbackHost::Options result;
    result.sysfsRoot = tempPath() / "sys";
    result.deviceRoot = tempPath() / "dev";
    result.retryInterval = 10ms;
    return result;
  }
  void addNode(const std::string& node, const std::string& label) {
    const fs::path folder = tempPath() / "sys" / "class" / "video4linux" / node;
    fs::create_directories(folder);
    std::ofstream(folder / "name") << label << "\n";
  }
  std::size_t errorsContaining(const std::string& fragment) const {
    std::size_t count = 0;
    for (const auto& record : testHost_.log().records()) {
      count += record.level == log::Level::error && record.message.find(fragment) != std::string::npos;
    }
    return count;
  }

  TestHost testHost_;  // only for its context: manual clock and capturing log
  CountingSources sources_{testHost_.context()};
};

TEST_F(LoopbackHostTest, WithoutANodeItSaysSoOnceAndKeepsLooking) {
  LoopbackHost host(testHost_.context(), options());
  ExtensionProvider::startService(sources_.provider, host);
  for (int i = 0; i < 4; ++i) {
    host.poll();
  }
  EXPECT_EQ(errorsContaining("No video device labelled \"Vidlark\""), 1u);
  EXPECT_FALSE(host.isPublishing());
  EXPECT_EQ(sources_.connects, 0);
  EXPECT_EQ(sources_.starts, 0);

  // Something that is not a video device under our label: said once as well, never streamed to.
  addNode("video4", "Vidlark");
  fs::create_directories(tempPath() / "dev");
  std::ofstream(tempPath() / "dev" / "video4") << "not a device";
  host.poll();
  host.poll();
  EXPECT_EQ(errorsContaining("/video4 is not a video device"), 1u);
  EXPECT_FALSE(host.isPublishing());
  EXPECT_EQ(sources_.starts, 0);
}

TEST_F(LoopbackHostTest, RunLoopsUntilStopped) {
  LoopbackHost host(testHost_.context(), options());
  ExtensionProvider::startService(sources_.provider, host);
  std::atomic<bool> returned{false};
  std::thread runner([&] {
    host.run();
    returned = true;
  });
  // It looks at least twice (one message, many looks) and does not return by itself.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (errorsContaining("No video device") == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  EXPECT_EQ(errorsContaining("No video device"), 1u);
  EXPECT_FALSE(returned.load());
  host.stop();
  runner.join();
  EXPECT_TRUE(returned.load());
}

TEST_F(LoopbackHostTest, OpeningRefusesWhatIsNotAVideoOutputDevice) {
  fs::create_directories(tempPath() / "dev");
  std::ofstream(tempPath() / "dev" / "video1") << "x";
  fs::create_symlink("/dev/null", tempPath() / "dev" / "video2");
  EXPECT_FALSE(LoopbackOutput::open(tempPath() / "dev" / "missing", {}).ok());
  EXPECT_FALSE(LoopbackOutput::open(tempPath() / "dev" / "video1", {}).ok());
  EXPECT_FALSE(LoopbackOutput::open(tempPath() / "dev" / "video2", {}).ok());  // links are not followed
  const auto null = LoopbackOutput::open("/dev/null", {});                     // a character device without V4L2
  ASSERT_FALSE(null.ok());
  EXPECT_NE(null.error().localizedDescription.find("is not a video device"), std::string::npos);
}

TEST(LoopbackOutputTest, ConversionTakesTheDefaultYuyvOrPassesBgraThroughRowByRow) {
  PixelBufferAttributes attributes{4, 2, kPixelFormat32BGRA, 32};  // rows padded to 32 bytes
  auto buffer = PixelBufferPool::create(attributes).value()->createPixelBuffer().buffer;
  PixelBufferLock lock(*buffer, PixelBuffer::LockFlags::readWrite);
  for (std::size_t i = 0; i < buffer->dataSize(); ++i) {
    lock.baseAddress()[i] = (i % 32) < 16 ? 255 : 0x55;  // white pixels, junk padding
  }
  EXPECT_EQ(LoopbackOutput::Format{}.pixelFormat, LoopbackPixelFormat::yuyv);

  std::vector<std::uint8_t> yuyv(8 * 2);
  LoopbackOutput::convert(*buffer, lock.baseAddress(), LoopbackPixelFormat::yuyv, 8, yuyv.data());
  for (std::size_t i = 0; i < yuyv.size(); i += 2) {
    EXPECT_EQ(yuyv[i], 235);
    EXPECT_EQ(yuyv[i + 1], 128);
  }
  std::vector<std::uint8_t> bgra(16 * 2, 0);
  LoopbackOutput::convert(*buffer, lock.baseAddress(), LoopbackPixelFormat::bgra, 16, bgra.data());
  EXPECT_EQ(bgra, std::vector<std::uint8_t>(32, 255));
}

}  // namespace
}  // namespace vidlark::cmio
