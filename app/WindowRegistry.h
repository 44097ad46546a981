#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace vidlark {

// The application's windows by identifier, at most one of each: opening an identifier whose window is open brings
// that window forward, otherwise its factory makes a fresh one. A closed window is destroyed, so the next opening
// starts from a new one.
class WindowRegistry : public QObject {
  Q_OBJECT

 public:
  // Makes a new top-level window; the registry owns it until it is closed.
  using Factory = std::function<QWidget*()>;

  explicit WindowRegistry(QObject* parent = nullptr);
  ~WindowRegistry() override;

  void declare(const QString& identifier, Factory make);
  // Opens (or brings forward) the window; nothing for an identifier never declared.
  QWidget* open(const QString& identifier);
  // The open window, or nothing.
  QWidget* window(const QString& identifier) const;
  // Destroys every window at once (before the services they use go).
  void destroyAll();

 private:
  struct Scene {
    Factory make;
    QPointer<QWidget> window;
  };
  QHash<QString, Scene> scenes_;
};

}  // namespace vidlark
