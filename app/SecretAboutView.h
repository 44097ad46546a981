#pragma once

#include <QWidget>

namespace vidlark {

// What the hidden About panel shows: the icon, the name, the version, three thank-you blocks and a note for the
// finder.
class SecretAboutView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 340;

  explicit SecretAboutView(QWidget* parent = nullptr);
};

}  // namespace vidlark
