#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "library/OverlayLibraryController.h"

namespace {

using vidlark::library::idString;
using vidlark::library::LibraryManifest;
using vidlark::library::OverlayLibraryController;
using vidlark::library::OverlayLibraryItem;
using vidlark::library::OverlayLibraryItemKind;

constexpr int kEntries = 1000;
constexpr int kVideos = 100;  // the rest are images
constexpr int kVisibleRows = 25;

// Times every event the GUI thread handles: the longest one is the longest the thread was held up by work it did.
class TimingApplication : public QGuiApplication {
 public:
  using QGuiApplication::QGuiApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    if (depth_++ > 0) {
      const bool handled = QGuiApplication::notify(receiver, event);
      --depth_;
      return handled;
    }
    QElapsedTimer timer;
    timer.start();
    const bool handled = QGuiApplication::notify(receiver, event);
    --depth_;
    longestMs = std::max(longestMs, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    return handled;
  }

  double longestMs = 0;

 private:
  int depth_ = 0;
};

TimingApplication& application() {
  static int argc = 1;
  static char name[] = "bench_library";
  static char* argv[] = {name, nullptr};
  static TimingApplication* app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new TimingApplication(argc, argv);
  }();
  return *app;
}

QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

QImage photo(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, width, height);
  gradient.setColorAt(0, QColor(30, 90, 160));
  gradient.setColorAt(1, QColor(220, 140, 40));
  painter.fillRect(image.rect(), gradient);
  painter.setPen(Qt::white);
  for (int i = 0; i < 40; ++i) {
    painter.drawEllipse(QPoint((i * 97) % width, (i * 53) % height), 20 + i % 30, 10 + i % 20);
  }
  return image;
}

// A library folder as a long-used one looks: 900 stored 1600 x 1200 PNG images and 100 videos with their posters.
struct LibraryOnDisk {
  QTemporaryDir root;
  QString directory;

  LibraryOnDisk() {
    directory = root.path() + QStringLiteral("/Library");
    QDir().mkpath(directory);
    const QByteArray png = encoded(photo(1600, 1200), "png");
    const QByteArray poster = encoded(photo(640, 360), "jpeg");
    LibraryManifest manifest;
    for (int i = 0; i < kEntries; ++i) {
      OverlayLibraryItem item;
      item.id = QUuid::createUuid();
      item.displayName = QStringLiteral("Entry %1").arg(i);
      if (i % (kEntries / kVideos) == 0) {
        item.kind = OverlayLibraryItemKind::video;
        item.fileName = idString(item.id) + QStringLiteral(".mp4");
        item.posterFileName = idString(item.id) + QStringLiteral("-poster.jpg");
        write(*item.posterFileName, poster);
        write(item.fileName, "not decoded here");
      } else {
        item.kind = OverlayLibraryItemKind::image;
        item.fileName = idString(item.id) + QStringLiteral(".png");
        write(item.fileName, png);
      }
      manifest.items.push_back(std::move(item));
    }
    write(QStringLiteral("manifest.json"), manifest.encode());
  }

  void write(const QString& name, const QByteArray& bytes) const {
    QFile file(directory + QLatin1Char('/') + name);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
  }
};

// Loads the library and draws its visible rows the way the sidebar does on every thumbnail announcement, until
// every thumbnail is decoded. What the user feels is the longest single stretch of GUI-thread work: load() itself,
// the first draw (which asks for every thumbnail) and the longest event handled while the thumbnails arrive
// (max_gui_block_ms, which must stay under 50 ms). A 1 ms heartbeat adds the longest wall-clock gap between its
// ticks (heartbeat_gap_ms); on a machine busy with other work that also counts time the thread waited for a core.
void BM_LoadLibraryAndThumbnails(benchmark::State& state) {
  TimingApplication& app = application();
  static LibraryOnDisk library;
  double worstBlockMs = 0;
  double worstLoadMs = 0;
  double worstFirstDrawMs = 0;
  double worstEventMs = 0;
  double worstGapMs = 0;
  for (auto _ : state) {
    OverlayLibraryController::Options options;
    options.libraryDirectory = library.directory;
    options.setVideoTitle = [](const QString&) {};
    auto controller = std::make_unique<OverlayLibraryController>(options);

    QImage rows(240, 40 * kVisibleRows, QImage::Format_ARGB32_Premultiplied);
    const auto drawVisibleRows = [&] {
      QPainter painter(&rows);
      const auto& items = controller->items();
      int loaded = 0;
      for (std::size_t i = 0; i < items.size(); ++i) {
        const auto thumbnail = controller->thumbnail(items[i]);
        loaded += thumbnail.isLoading ? 0 : 1;
        if (i < static_cast<std::size_t>(kVisibleRows) && !thumbnail.image.isNull()) {
          painter.drawImage(QRectF(4, 40.0 * static_cast<double>(i) + 4, 32, 32), thumbnail.image);
        }
      }
      return loaded;
    };

    QElapsedTimer step;
    step.start();
    controller->load();
    const double loadMs = static_cast<double>(step.nsecsElapsed()) / 1e6;
    step.restart();
    int loaded = drawVisibleRows();
    const double firstDrawMs = static_cast<double>(step.nsecsElapsed()) / 1e6;
    QObject::connect(controller.get(), &OverlayLibraryController::thumbnailsChanged,
                     [&] { loaded = drawVisibleRows(); });

    QElapsedTimer sinceBeat;
    double maxGapMs = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
      maxGapMs = std::max(maxGapMs, static_cast<double>(sinceBeat.nsecsElapsed()) / 1e6);
      sinceBeat.restart();
    });
    app.longestMs = 0;
    sinceBeat.start();
    heartbeat.start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (loaded < kEntries && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    heartbeat.stop();
    if (loaded < kEntries) {
      state.SkipWithError("thumbnails did not all arrive");
      break;
    }
    worstLoadMs = std::max(worstLoadMs, loadMs);
    worstFirstDrawMs = std::max(worstFirstDrawMs, firstDrawMs);
    worstEventMs = std::max(worstEventMs, app.longestMs);
    worstGapMs = std::max(worstGapMs, maxGapMs);
    worstBlockMs = std::max({worstBlockMs, loadMs, firstDrawMs, app.longestMs});
    controller.reset();
  }
  state.counters["entries"] = kEntries;
  state.counters["max_gui_block_ms"] = worstBlockMs;
  state.counters["load_ms"] = worstLoadMs;
  state.counters["first_draw_ms"] = worstFirstDrawMs;
  state.counters["longest_event_ms"] = worstEventMs;
  state.counters["heartbeat_gap_ms"] = worstGapMs;
}
BENCHMARK(BM_LoadLibraryAndThumbnails)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
