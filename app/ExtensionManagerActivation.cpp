#include "app/ExtensionManagerActivation.h"

namespace vidlark {

ExtensionManagerActivation::ExtensionManagerActivation(ExtensionManager& manager, QObject* parent)
    : mainwindow::ExtensionActivation(parent), manager_(manager) {
  connect(&manager_, &ExtensionManager::isAwaitingApprovalChanged, this,
          &ExtensionActivation::isAwaitingApprovalChanged);
  connect(&manager_, &ExtensionManager::statusTextChanged, this, &ExtensionActivation::statusTextChanged);
  connect(&manager_, &ExtensionManager::failureReasonChanged, this, &ExtensionActivation::failureReasonChanged);
}

}  // namespace vidlark
