#pragma once

#include <QObject>

namespace vidlark::mainwindow {

// What the main window needs of the application's extension manager, which lives above the window in the
// application shell: whether the system waits for the user's approval, the activation request and the approval
// step.
class ExtensionActivation : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  virtual bool isAwaitingApproval() const = 0;
  virtual void activate() = 0;
  virtual void openSystemSettings() = 0;

 signals:
  void isAwaitingApprovalChanged(bool isAwaitingApproval);
};

}  // namespace vidlark::mainwindow
