#pragma once

#include <QWidget>

class QPushButton;

namespace vidlark::mainwindow {

class ExtensionActivation;

// The yellow notice at the top of the main window while the system waits for the user to approve the camera
// device; its button brings up that step. Shown exactly while the extension manager awaits approval.
class ApprovalBanner : public QWidget {
  Q_OBJECT

 public:
  explicit ApprovalBanner(ExtensionActivation& extension, QWidget* parent = nullptr);

  QPushButton* setUpButton() const { return button_; }

 private:
  ExtensionActivation& extension_;
  QPushButton* button_;
};

}  // namespace vidlark::mainwindow
