#pragma once

#include <QWidget>

namespace vidlark {

// The hidden About panel: made on its first request, centred once, and kept for the life of the process; every
// later request brings the same panel forward where the user left it.
class SecretAboutPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 340;
  static constexpr int kHeight = 560;

  // Shows the panel (making it the first time) and makes it the active window.
  static SecretAboutPanel& present();
  // The panel once it has been made, nothing before.
  static SecretAboutPanel* shared();

 private:
  SecretAboutPanel();
};

}  // namespace vidlark
