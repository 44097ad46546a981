#pragma once

#include <QGuiApplication>

namespace vidlark::bench {

// Fonts and layers need a GUI application; one for the whole program, whichever benchmark asks first.
inline void ensureGuiApplication() {
  if (QCoreApplication::instance() != nullptr) {
    return;
  }
  // No display on the machines that run benchmarks.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  static int argc = 1;
  static char name[] = "bench_effects";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
}

}  // namespace vidlark::bench
