#include "app/SecretAboutPanel.h"

#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include "app/CloseKeys.h"
#include "app/SecretAboutView.h"
#include "app/ShellTexts.h"

namespace vidlark {
namespace {

// The process-wide slot. Qt owns nothing here: the panel lives until the process ends.
QPointer<SecretAboutPanel>& slot() {
  static QPointer<SecretAboutPanel> panel;
  return panel;
}

}  // namespace

SecretAboutPanel::SecretAboutPanel()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(ShellTexts::aboutTitle());
  closeOnStandardKeys(*this);
  setFixedSize(kWidth, kHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new SecretAboutView(this), 0, Qt::AlignHCenter | Qt::AlignTop);
}

SecretAboutPanel& SecretAboutPanel::present() {
  QPointer<SecretAboutPanel>& panel = slot();
  const bool first = !panel;
  if (first) {
    panel = new SecretAboutPanel;
  }
  panel->show();
  if (first) {
    // Centred once, by its frame, which is known only once it is shown.
    if (const QScreen* screen = panel->screen()) {
      QRect frame = panel->frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      panel->move(frame.topLeft());
    }
  }
  panel->raise();
  panel->activateWindow();
  return *panel;
}

SecretAboutPanel* SecretAboutPanel::shared() {
  return slot();
}

}  // namespace vidlark
