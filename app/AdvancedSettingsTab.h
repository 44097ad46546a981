#pragma once

#include <QString>
#include <QWidget>

#include <vector>

#include "app/EmbeddedExtensionInfo.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vidlark {

class ExtensionManager;

// The Advanced tab: the camera extension's Activate and Deactivate with the manager's live status, the way back
// to the camera-device set-up, where the application runs from, and the system extensions its tree embeds.
class AdvancedSettingsTab : public QWidget {
  Q_OBJECT

 public:
  // `bundlePath` is the application's own tree; `installPrefix` the system prefix the package installs into.
  AdvancedSettingsTab(ExtensionManager& extensionManager, QString bundlePath, QString installPrefix,
                      QWidget* parent = nullptr);

  // True when the tree lies inside the prefix: its path begins with the prefix and a slash.
  static bool isInstalledUnder(const QString& bundlePath, const QString& installPrefix);

  const std::vector<EmbeddedExtensionInfo>& embeddedExtensions() const { return embeddedExtensions_; }

  QPushButton& activateButton() const { return *activate_; }
  QPushButton& deactivateButton() const { return *deactivate_; }
  QPushButton& setUpDeviceButton() const { return *setUpDevice_; }
  const QLabel& statusLine() const { return *status_; }
  // The note that the extension starts only until log-out, or nothing when it starts at every login.
  const QLabel* untilLogOutNote() const { return untilLogOut_; }
  // The runtime and embedded-extension sections as they stand, for reading in tests.
  QWidget& runtimeSection() const { return *runtime_; }
  QWidget& embeddedSection() const { return *embedded_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void rebuildRuntime();
  void rebuildEmbedded();

  ExtensionManager& manager_;
  QString bundlePath_;
  QString installPrefix_;
  std::vector<EmbeddedExtensionInfo> embeddedExtensions_;
  QPushButton* activate_ = nullptr;
  QPushButton* deactivate_ = nullptr;
  QPushButton* setUpDevice_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* untilLogOut_ = nullptr;
  QWidget* runtime_ = nullptr;
  QWidget* embedded_ = nullptr;
};

}  // namespace vidlark
