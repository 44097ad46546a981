#pragma once

#include <QGuiApplication>

namespace vidlark::bench {

// Fonts and layers need a GUI application; one for the whole program, whichever benchmark asks first (none is made
// when the program's own main has one). It is never destroyed: held by a static, it was destroyed by the exit
// handlers after Qt's own thread storage and the program crashed on the way out; the process ends right after.
inline void ensureGuiApplication() {
  if (QCoreApplication::instance() != nullptr) {
    return;
  }
  // No display on the machines that run benchmarks.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  static int argc = 1;
  static char name[] = "vidlark_bench";
  static char* argv[] = {name, nullptr};
  [[maybe_unused]] static QGuiApplication* app = new QGuiApplication(argc, argv);
}

}  // namespace vidlark::bench
