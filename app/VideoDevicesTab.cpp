#include "app/VideoDevicesTab.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "app/SettingsForm.h"
#include "app/ShellTexts.h"
#include "platform/media/CaptureDeviceProvider.h"
#include "settings/SharedSettingsKey.h"

namespace vidlark {
namespace {

std::vector<CameraOption> discoverCameras(const std::shared_ptr<media::CaptureDeviceProvider>& cameras) {
  std::vector<CameraOption> options;
  for (const media::CaptureDevice& device : media::listCaptureDevices(*cameras).devices) {
    options.push_back({QString::fromStdString(device.uniqueID), QString::fromStdString(device.localizedName)});
  }
  return options;
}

}  // namespace

VideoDevicesTab::VideoDevicesTab(std::shared_ptr<settings::SettingsStore> suite,
                                 std::shared_ptr<media::CaptureDeviceProvider> cameras, QWidget* parent)
    : QWidget(parent),
      selectedCameraID_(std::move(suite), SharedSettingsKey::selectedCameraUniqueID, QString()),
      cameras_(std::move(cameras)) {
  QVBoxLayout* form = form::makeForm(*this);
  QGroupBox* camera = form::addSection(*form, ShellTexts::cameraSection());
  auto* rows = new QFormLayout();
  rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  source_ = new QComboBox(camera);
  source_->setPlaceholderText(ShellTexts::cameraNotConnected());
  rows->addRow(form::plainLabel(ShellTexts::source(), camera), source_);
  static_cast<QVBoxLayout*>(camera->layout())->addLayout(rows);
  camera->layout()->addWidget(form::caption(ShellTexts::cameraCaption(), camera));
  refresh_ = new QPushButton(ShellTexts::refresh(), camera);
  refresh_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  camera->layout()->addWidget(refresh_);

  // Only the user's choice writes the setting; filling the picker never does, so a stored camera that is not
  // plugged in right now keeps its place.
  connect(source_, &QComboBox::activated, this,
          [this](int index) { selectedCameraID_ = source_->itemData(index).toString(); });
  connect(&selectedCameraID_.notifier(), &settings::BoundSettingNotifier::changed, this,
          &VideoDevicesTab::showSelection);
  connect(refresh_, &QPushButton::clicked, this, &VideoDevicesTab::refreshDevices);
  setDevices({});
}

VideoDevicesTab::~VideoDevicesTab() = default;

void VideoDevicesTab::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refreshDevices();
}

void VideoDevicesTab::refreshDevices() {
  // The watcher is the tab's child: when the tab goes first, the answer has nowhere to go and is dropped.
  auto* watcher = new QFutureWatcher<std::vector<CameraOption>>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
    watcher->deleteLater();
    setDevices(watcher->result());
  });
  watcher->setFuture(QtConcurrent::run(&discoverCameras, cameras_));
}

void VideoDevicesTab::setDevices(std::vector<CameraOption> devices) {
  devices_ = std::move(devices);
  const QSignalBlocker quiet(source_);
  source_->clear();
  source_->addItem(ShellTexts::automaticCamera(), QString());
  for (const CameraOption& device : devices_) {
    source_->addItem(device.name, device.uniqueID);
  }
  showSelection();
  emit devicesChanged();
}

void VideoDevicesTab::showSelection() {
  const QSignalBlocker quiet(source_);
  // A stored camera that is not in the list shows as no option at all.
  source_->setCurrentIndex(source_->findData(selectedCameraID_.value()));
}

}  // namespace vidlark
