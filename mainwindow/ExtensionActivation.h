#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace vidlark::mainwindow {

// What the main window needs of the application's extension manager, which lives above the window in the
// application shell: whether the system waits for the user's approval, the activation request, the approval step,
// the one-line status and failure reason of the last request, and what the running extension says keeps the
// camera device from taking its frames.
class ExtensionActivation : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  virtual bool isAwaitingApproval() const = 0;
  virtual void activate() = 0;
  virtual void openSystemSettings() = 0;
  virtual QString statusText() const { return {}; }
  // Why the last request failed, until the next one is submitted.
  virtual std::optional<QString> failureReason() const { return std::nullopt; }
  // Why the camera device the extension found takes no frames from it, with the remedy, while the extension says
  // so; nothing otherwise.
  virtual std::optional<QString> cameraDeviceProblem() const { return std::nullopt; }

 signals:
  void isAwaitingApprovalChanged(bool isAwaitingApproval);
  void statusTextChanged(const QString& statusText);
  void failureReasonChanged();
  void cameraDeviceProblemChanged();
};

}  // namespace vidlark::mainwindow
