#include "app/CloseKeys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace vidlark {

void closeOnStandardKeys(QWidget& window) {
  QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Close);
  if (!keys.contains(QKeySequence(Qt::CTRL | Qt::Key_W))) {
    keys.append(QKeySequence(Qt::CTRL | Qt::Key_W));
  }
  keys.append(QKeySequence(Qt::Key_Escape));
  for (const QKeySequence& key : keys) {
    auto* shortcut = new QShortcut(key, &window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &window, &QWidget::close);
  }
}

}  // namespace vidlark
