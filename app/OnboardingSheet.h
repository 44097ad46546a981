#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

namespace vidlark {

// The first-run sheet: a welcome and the three things to do before the camera is useful. Its one button closes
// it; remembering that it was seen is the main window's part.
class OnboardingSheet : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 420;

  // `dismiss` closes the sheet (it writes false to the presenter's binding).
  explicit OnboardingSheet(std::function<void()> dismiss, QWidget* parent = nullptr);

  QPushButton& gotItButton() const { return *gotIt_; }

 private:
  QPushButton* gotIt_ = nullptr;
};

}  // namespace vidlark
