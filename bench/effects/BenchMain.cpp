#include <benchmark/benchmark.h>

#include <QGuiApplication>

// Fonts and layers need a GUI application. It lives on main's stack: one held in a function-local static was
// destroyed by the exit handlers after Qt's own thread storage, and the program crashed on the way out.
int main(int argc, char** argv) {
  // No display on the machines that run benchmarks.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
