#include "app/CloseKeys.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <QWidget>

namespace vidlark {
namespace {

// Escape closes the window only when nothing inside it took the key first: an open popup (a combo box's list)
// takes it and closes itself, as the widgets do; a search field (a field with a clear button) that holds text is
// cleared. So the key is watched as it comes back up to the window unanswered, not as a shortcut, which would be
// served before the popup could see it.
class EscapeCloses final : public QObject {
 public:
  explicit EscapeCloses(QWidget& window) : QObject(&window), window_(window) { window.installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &window_ || event->type() != QEvent::KeyPress) {
      return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) {
      return false;
    }
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (field && field->window() == &window_ && field->isClearButtonEnabled() && !field->text().isEmpty()) {
      field->clear();
    } else {
      window_.close();
    }
    return true;
  }

 private:
  QWidget& window_;
};

}  // namespace

void closeOnStandardKeys(QWidget& window) {
  QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Close);
  if (!keys.contains(QKeySequence(Qt::CTRL | Qt::Key_W))) {
    keys.append(QKeySequence(Qt::CTRL | Qt::Key_W));
  }
  keys.removeAll(QKeySequence(Qt::Key_Escape));
  for (const QKeySequence& key : keys) {
    auto* shortcut = new QShortcut(key, &window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &window, &QWidget::close);
  }
  new EscapeCloses(window);
}

}  // namespace vidlark
