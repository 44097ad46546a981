#include <memory>

#include "extension/CameraExtensionProviderSource.h"
#include "platform/cmio/Context.h"
#include "platform/cmio/ExtensionProvider.h"
#include "platform/cmio/LoopbackHost.h"
#include "shared/CameraDeviceNote.h"
#include "shared/SharedContainer.h"

namespace {

// The one provider source, kept for the life of the process.
std::unique_ptr<vidlark::extension::CameraExtensionProviderSource> providerSource;

}  // namespace

int main() {
  vidlark::cmio::Context context;
  vidlark::cmio::LoopbackHost::Options options;
  // Why the camera device takes no frames, for the application to show (it reads only the app-group container).
  if (const auto container = vidlark::SharedContainer::containerURL()) {
    options.problemNote = [folder = *container](const std::optional<std::string>& problem) {
      if (problem) {
        vidlark::CameraDeviceNote::write(folder, *problem);
      } else {
        vidlark::CameraDeviceNote::remove(folder);
      }
    };
  }
  vidlark::cmio::LoopbackHost host(context, std::move(options));
  providerSource = std::make_unique<vidlark::extension::CameraExtensionProviderSource>(context, nullptr);
  vidlark::cmio::ExtensionProvider::startService(providerSource->provider(), host);
  host.run();  // looks for the camera node and publishes it, forever
  providerSource.reset();
  return 0;
}
