#pragma once

#include <QWidget>

#include <memory>

class QTextDocument;

namespace vidlark {

// The standard About panel: the application's icon and name, its version line and the credits.
class AboutPanel : public QWidget {
  Q_OBJECT

 public:
  // `version` as `VidlarkApp::versionString` gives it.
  explicit AboutPanel(const QString& version, QWidget* parent = nullptr);
  ~AboutPanel() override;

  // The credits: three centred paragraphs, the first in bold, 8 points apart.
  static std::unique_ptr<QTextDocument> makeCredits();
};

}  // namespace vidlark
