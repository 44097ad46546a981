#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class QPushButton;

namespace vidlark::mainwindow {

class ExtensionActivation;

// The yellow notice at the top of the main window while the system waits for the user to approve the camera
// device; its button brings up that step. Shown exactly while the extension manager awaits approval.
class ApprovalBanner : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kSubheadlineScale = 11.0 / 13.0;
  static inline const QColor kSymbolYellow{255, 204, 0};

  explicit ApprovalBanner(ExtensionActivation& extension, QWidget* parent = nullptr);

  QPushButton* setUpButton() const { return button_; }
  QLabel* symbolLabel() const { return icon_; }
  QLabel* titleLabel() const { return title_; }

 private:
  ExtensionActivation& extension_;
  QPushButton* button_;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
};

}  // namespace vidlark::mainwindow
