#include "app/WindowRegistry.h"

namespace vidlark {

WindowRegistry::WindowRegistry(QObject* parent) : QObject(parent) {}

WindowRegistry::~WindowRegistry() {
  destroyAll();
}

void WindowRegistry::declare(const QString& identifier, Factory make) {
  scenes_[identifier].make = std::move(make);
}

QWidget* WindowRegistry::open(const QString& identifier) {
  auto scene = scenes_.find(identifier);
  if (scene == scenes_.end() || !scene->make) {
    return nullptr;
  }
  QWidget* window = scene->window;
  if (window && window->isHidden()) {
    // Closed and waiting for its deferred deletion: it goes now, so that two never live at once (two main windows
    // would mean two camera engines on the one frame buffer).
    delete window;
    window = nullptr;
  }
  if (!window) {
    window = scene->make();
    if (!window) {
      return nullptr;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    scene->window = window;
  }
  window->show();
  if (window->isMinimized()) {
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  }
  window->raise();
  window->activateWindow();
  return window;
}

QWidget* WindowRegistry::window(const QString& identifier) const {
  const auto scene = scenes_.constFind(identifier);
  if (scene == scenes_.cend() || !scene->window || scene->window->isHidden()) {
    return nullptr;
  }
  return scene->window;
}

void WindowRegistry::destroyAll() {
  for (Scene& scene : scenes_) {
    delete scene.window.data();
  }
}

}  // namespace vidlark
