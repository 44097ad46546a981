/*
 * Builds the fixed-size Settings window as a document-mode tab widget holding the General,
 * Advanced and Video Devices tabs, each constructed from the services passed in. The window binds
 * the stored dark-mode flag. Whenever that flag changes, it reapplies the colour scheme and
 * re-tints every tab icon with the new text colour.
 */
#include "app/SettingsView.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "app/AdvancedSettingsTab.h"
#include "app/GeneralSettingsTab.h"
#include "app/ShellTexts.h"
#include "app/VideoDevicesTab.h"
#include "mainwindow/ColorScheme.h"
#include "platform/desktop/Symbols.h"
#include "settings/SharedSettingsKey.h"

namespace vidlark {

SettingsView::SettingsView(Services services, QWidget* parent)
    : QWidget(parent, Qt::Window), isDarkMode_(services.standard, StandardDefaultsKey::appearanceIsDark, false) {
  setFixedSize(kWidth, kHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  tabs_ = new QTabWidget(this);
  tabs_->setDocumentMode(true);
  layout->addWidget(tabs_);

  // The tabs are created without a parent; addTab below reparents each one into the tab widget,
  // which then owns it.
  general_ = new GeneralSettingsTab(services.libraryController, services.standard, std::move(services.fileManager));
  advanced_ = new AdvancedSettingsTab(services.extensionManager, std::move(services.bundlePath),
                                      std::move(services.installPrefix));
  // The video-devices tab uses the suite store when one is given and falls back to the standard
  // store otherwise.
  videoDevices_ = new VideoDevicesTab(services.suite ? services.suite : services.standard, std::move(services.cameras));
  // These first icons are tinted with the palette as it stands; applyAppearance replaces them
  // straight away.
  const QColor tint = palette().color(QPalette::WindowText);
  tabs_->addTab(general_, desktop::symbolIcon(QStringLiteral("gearshape"), tint), ShellTexts::generalTab());
  tabs_->addTab(advanced_, desktop::symbolIcon(QStringLiteral("wrench.and.screwdriver"), tint),
                ShellTexts::advancedTab());
  tabs_->addTab(videoDevices_, desktop::symbolIcon(QStringLiteral("video"), tint), ShellTexts::videoDevicesTab());

  const auto applyAppearance = [this] {
    mainwindow::applyColorScheme(*this, isDarkMode_.value());
    const QColor tint = palette().color(QPalette::WindowText);
    // The order and count of these names must match the three tabs added above, because every tab
    // index reads symbols[index].
    const char* symbols[] = {"gearshape", "wrench.and.screwdriver", "video"};
    for (int index = 0; index < tabs_->count(); ++index) {
      tabs_->setTabIcon(index, desktop::symbolIcon(QString::fromLatin1(symbols[index]), tint));
    }
  };
  applyAppearance();
  // The lambda is copied into the connection, with this as context, so it is disconnected when the
  // window is destroyed.
  connect(&isDarkMode_.notifier(), &settings::BoundSettingNotifier::changed, this, applyAppearance);
}

SettingsView::~SettingsView() = default;

}  // namespace vidlark
