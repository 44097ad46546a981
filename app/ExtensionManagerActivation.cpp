/*
 * Adapts ExtensionManager and a CameraDeviceNoteMonitor to the main window's ExtensionActivation
 * interface. Each of their change signals is forwarded to the matching interface signal, so the
 * window receives their updates through the interface alone.
 */
#include "app/ExtensionManagerActivation.h"

namespace vidlark {

ExtensionManagerActivation::ExtensionManagerActivation(ExtensionManager& manager,
                                                       std::optional<std::filesystem::path> container, QObject* parent)
    : mainwindow::ExtensionActivation(parent), manager_(manager), notes_(std::move(container)) {
  connect(&manager_, &ExtensionManager::isAwaitingApprovalChanged, this,
          &ExtensionActivation::isAwaitingApprovalChanged);
  connect(&manager_, &ExtensionManager::statusTextChanged, this, &ExtensionActivation::statusTextChanged);
  connect(&manager_, &ExtensionManager::failureReasonChanged, this, &ExtensionActivation::failureReasonChanged);
  // The monitor belongs to this object and starts polling in its constructor when a container is
  // given; a change in its note is reported as a camera-device problem change.
  connect(&notes_, &CameraDeviceNoteMonitor::noteChanged, this, &ExtensionActivation::cameraDeviceProblemChanged);
}

}  // namespace vidlark
