#include <memory>

#include "extension/CameraExtensionProviderSource.h"
#include "platform/cmio/Context.h"
#include "platform/cmio/ExtensionProvider.h"
#include "platform/cmio/LoopbackHost.h"

namespace {

// The one provider source, kept for the life of the process.
std::unique_ptr<vidlark::extension::CameraExtensionProviderSource> providerSource;

}  // namespace

int main() {
  vidlark::cmio::Context context;
  vidlark::cmio::LoopbackHost host(context);
  providerSource = std::make_unique<vidlark::extension::CameraExtensionProviderSource>(context, nullptr);
  vidlark::cmio::ExtensionProvider::startService(providerSource->provider(), host);
  host.run();  // looks for the camera node and publishes it, forever
  providerSource.reset();
  return 0;
}
