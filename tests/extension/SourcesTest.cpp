/*
 * Checks what the extension publishes and how its callbacks answer, through the shared
 * ExtensionTest fixture (its host_, source_, device() and stream()). The first test walks the
 * provider's device list down to the single device, its one stream, the stream's format and the
 * device's pixel buffer pool. The property tests make every get and set from inside
 * host_.onClientQueue and read host_.log() only once that call has returned, so the log holds
 * whatever those calls wrote. The last test compares the log in the order the clients connect and
 * disconnect.
 */
#include <gtest/gtest.h>

#include "extension/CameraExtensionIdentity.h"
#include "platform/cmio/ExtensionDevice.h"
#include "tests/extension/ExtensionTestFixture.h"

namespace vidlark::extension::test {
namespace {

using cmio::PropertyKey;

TEST_F(ExtensionTest, PublishesOneDeviceWithOneStreamUnderTheFixedIdentities) {
  const auto& devices = source_->provider().devices();
  ASSERT_EQ(devices.size(), 1u);
  const cmio::ExtensionDevice& published = *devices.front();
  EXPECT_EQ(published.localizedName(), "Vidlark");
  EXPECT_EQ(published.deviceID().string(), "0C251023-D673-4340-86E9-1517AF1B0D01");
  EXPECT_FALSE(published.legacyDeviceID().has_value());
  // The published device's source is the fixture's device source itself, not merely one that looks
  // like it.
  EXPECT_EQ(published.source(), &device());

  ASSERT_EQ(published.streams().size(), 1u);
  const cmio::ExtensionStream& videoStream = *published.streams().front();
  EXPECT_EQ(videoStream.localizedName(), "Vidlark.Video");
  EXPECT_EQ(videoStream.streamID().string(), "0C251023-D673-4340-86E9-1517AF1B0D02");
  EXPECT_EQ(videoStream.direction(), cmio::StreamDirection::source);
  EXPECT_EQ(videoStream.clockType(), cmio::StreamClockType::hostTime);

  const auto formats = stream().formats();
  ASSERT_EQ(formats.size(), 1u);
  EXPECT_EQ(formats[0].formatDescription.mediaSubType(), 0x42475241u);  // 'BGRA'
  EXPECT_EQ(formats[0].formatDescription.width(), 1280);
  EXPECT_EQ(formats[0].formatDescription.height(), 720);
  EXPECT_EQ(formats[0].minFrameDuration, (cmio::MediaTime{1, 30}));
  EXPECT_EQ(formats[0].maxFrameDuration, (cmio::MediaTime{1, 30}));
  // Only a minimum and a maximum are given, and both are 1/30, so the format offers a single rate
  // and lists no others.
  EXPECT_TRUE(formats[0].validFrameDurations.empty());

  ASSERT_NE(device().bufferPool(), nullptr);
  EXPECT_EQ(device().bufferPool()->attributes().width, 1280);
  EXPECT_EQ(device().bufferPool()->attributes().height, 720);
  // 1280 pixels times 4 bytes of BGRA is 5120, so the pool adds no padding to its rows.
  EXPECT_EQ(device().bufferPool()->bytesPerRow(), 5120u);
  // Five is the threshold at which the pump tests run out of buffers and log "Out of pixel
  // buffers: -3".
  EXPECT_EQ(device().bufferAuxAttributes().allocationThreshold, std::optional<std::size_t>(5));
}

TEST_F(ExtensionTest, PropertiesAreAnsweredOnlyWhenAskedFor) {
  const cmio::PropertySet none;
  host_.onClientQueue([&] {
    // Provider.
    EXPECT_EQ(source_->availableProperties(), cmio::PropertySet{PropertyKey::providerManufacturer});
    // Asking for every available key fills the manufacturer, while an empty key set returns an
    // empty result and no error.
    EXPECT_EQ(source_->providerProperties(source_->availableProperties()).value().manufacturer, "Wexton");
    EXPECT_TRUE(source_->providerProperties(none).value().empty());

    // Device: all, some, none.
    const auto all = device().deviceProperties(device().availableProperties()).value();
    EXPECT_EQ(all.transportType, std::optional<cmio::FourCharCode>(0x76697274u));  // 'virt'
    EXPECT_EQ(all.model, "Vidlark Virtual Camera");
    // A request that names only the model leaves transportType unset, so a result carries just the
    // keys that were asked for.
    const auto modelOnly = device().deviceProperties({PropertyKey::deviceModel}).value();
    EXPECT_EQ(modelOnly.model, "Vidlark Virtual Camera");
    EXPECT_FALSE(modelOnly.transportType.has_value());
    EXPECT_TRUE(device().deviceProperties(none).value().empty());

    // Stream.
    const auto streamAll = stream().streamProperties(stream().availableProperties()).value();
    // The active format index and the frame duration come back as 0 and 1/30 however they were
    // set, as the next test shows.
    EXPECT_EQ(streamAll.activeFormatIndex, std::optional<int>(0));
    EXPECT_EQ(streamAll.frameDuration, std::optional<cmio::MediaTime>(cmio::MediaTime{1, 30}));
    const auto durationOnly = stream().streamProperties({PropertyKey::streamFrameDuration}).value();
    EXPECT_FALSE(durationOnly.activeFormatIndex.has_value());
    EXPECT_TRUE(stream().streamProperties(none).value().empty());

    // Sets never fail.
    EXPECT_FALSE(source_->setProviderProperties({std::string("Someone else")}).has_value());
    // Setters return no error yet change nothing: the model read back just after is still the
    // fixed one.
    EXPECT_FALSE(device().setDeviceProperties({0x75736220u, std::string("Other")}).has_value());
    EXPECT_EQ(device().deviceProperties({PropertyKey::deviceModel}).value().model, "Vidlark Virtual Camera");
  });
  // None of the gets or sets above writes a log record.
  EXPECT_TRUE(host_.log().records().empty());
}

TEST_F(ExtensionTest, FormatIndexAboveZeroIsLoggedAndStillReadsBackZero) {
  host_.onClientQueue([&] {
    cmio::StreamProperties request;
    request.activeFormatIndex = 1;
    EXPECT_FALSE(stream().setStreamProperties(request).has_value());
    // The getter returns the stored 1, while the property answer at the next step always reports
    // 0.
    EXPECT_EQ(stream().activeFormatIndex(), 1);  // stored as given
    EXPECT_EQ(stream().streamProperties({PropertyKey::streamActiveFormatIndex}).value().activeFormatIndex,
              std::optional<int>(0));

    cmio::StreamProperties durationOnly;
    durationOnly.frameDuration = cmio::MediaTime{1, 60};
    EXPECT_FALSE(stream().setStreamProperties(durationOnly).has_value());
    // A requested 1/60 is accepted without an error and without a log record, and the property
    // still reads 1/30.
    EXPECT_EQ(stream().streamProperties({PropertyKey::streamFrameDuration}).value().frameDuration,
              std::optional<cmio::MediaTime>(cmio::MediaTime{1, 30}));

    // The same request is reused with index 0, and a set of 0 writes nothing to the log.
    request.activeFormatIndex = 0;
    EXPECT_FALSE(stream().setStreamProperties(request).has_value());
  });
  const auto records = host_.log().records();
  ASSERT_EQ(records.size(), 1u);  // only the index above 0 is logged
  EXPECT_EQ(records[0].message, "Invalid format index");
  EXPECT_EQ(records[0].level, log::Level::error);
  // Subsystem and category are the ones every record of the Provider category carries.
  EXPECT_EQ(records[0].subsystem, "com.wexton.Vidlark.CameraExtension");
  EXPECT_EQ(records[0].category, "Provider");
}

TEST_F(ExtensionTest, ClientsAreLoggedByTheirSigningIdentityOrAsUnknown) {
  const auto signedClient = host_.connectClient(std::string("com.example.CallApp"));
  const auto anonymous = host_.connectClient(std::nullopt);
  host_.disconnectClient(anonymous);
  host_.disconnectClient(signedClient);
  // A client with no signing identity is logged as "unknown", and the messages follow the call
  // order, so the disconnects appear in reverse.
  EXPECT_EQ(host_.log().messages(),
            (std::vector<std::string>{"Client connected: com.example.CallApp", "Client connected: unknown",
                                      "Client disconnected: unknown", "Client disconnected: com.example.CallApp"}));
  for (const auto& record : host_.log().records()) {
    EXPECT_EQ(record.level, log::Level::notice);
  }
  // The anonymous client is still authorized to start, even after it has been disconnected.
  host_.onClientQueue([&] { EXPECT_TRUE(stream().authorizedToStartStream(anonymous)); });
}

}  // namespace
}  // namespace vidlark::extension::test
