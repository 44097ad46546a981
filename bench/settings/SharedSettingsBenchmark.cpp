/*
 * Measures what settings reads cost through SharedSettings over an in-memory SettingsStore.
 * populatedSuite builds one store with the keys the renderer uses plus padding. Three benchmarks
 * time a single accessor on a SharedSettings built once outside the loop. The last benchmark times
 * one frame's worth of reads: it builds a SharedSettings over the same store on each iteration and
 * makes twenty reads through it, so that construction is timed as well.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include "settings/SharedSettings.h"

namespace {

using vidlark::SharedSettings;
namespace Key = vidlark::SharedSettingsKey;

// A suite filled as a running application has it, in memory so that no file is written.
std::shared_ptr<vidlark::settings::SettingsStore> populatedSuite() {
  auto store = std::make_shared<vidlark::settings::SettingsStore>();
  store->setString(Key::videoEffect, "thermal");
  store->setBool(Key::overlayImageEnabled, true);
  store->setDouble(Key::overlayWidthFraction, 0.4);
  store->setString(Key::lowerThirdText, "Welcome to the show");
  store->setString(Key::lowerThirdBarColorHex, "188A8A");
  store->setDouble(Key::lowerThirdBarOpacity, 0.9);
  store->setBool(Key::lowerThirdEnabled, true);
  // Thirty integer keys, unrelated0 to unrelated29, make the store larger than the set of keys the
  // benchmarks read.
  for (int i = 0; i < 30; ++i) {
    store->setInteger(QStringLiteral("unrelated%1").arg(i), i);
  }
  return store;
}

// One settings read; the renderer makes about twenty a frame.
void BM_SettingsReadEnumeration(benchmark::State& state) {
  // The settings are built before the loop, so only the accessor call is timed.
  const SharedSettings settings(populatedSuite());
  for (auto _ : state) {
    benchmark::DoNotOptimize(settings.videoEffect());
  }
}
BENCHMARK(BM_SettingsReadEnumeration);

void BM_SettingsReadString(benchmark::State& state) {
  const SharedSettings settings(populatedSuite());
  for (auto _ : state) {
    benchmark::DoNotOptimize(settings.lowerThirdText());
  }
}
BENCHMARK(BM_SettingsReadString);

void BM_SettingsReadFraction(benchmark::State& state) {
  const SharedSettings settings(populatedSuite());
  for (auto _ : state) {
    benchmark::DoNotOptimize(settings.overlayWidthFraction());
  }
}
BENCHMARK(BM_SettingsReadFraction);

// The reads of one composited frame, each through the settings as the renderer makes them.
void BM_SettingsReadsOfOneFrame(benchmark::State& state) {
  const auto suite = populatedSuite();
  for (auto _ : state) {
    // The store is shared and built once, but a new SharedSettings over it is made on each
    // iteration. Several keys read below, such as the overlay border and the lower-third shadow,
    // are never set in populatedSuite, so those reads take the absent-key path.
    const SharedSettings s(suite);
    benchmark::DoNotOptimize(s.videoEffect());
    benchmark::DoNotOptimize(s.overlayImageEnabled());
    benchmark::DoNotOptimize(s.overlayBorderEnabled());
    benchmark::DoNotOptimize(s.overlayBorderColorHex());
    benchmark::DoNotOptimize(s.overlayPlacement());
    benchmark::DoNotOptimize(s.overlayWidthFraction());
    // plainBoolean reads a boolean by its raw key rather than through a named accessor.
    benchmark::DoNotOptimize(s.plainBoolean(Key::isOverlayFullScreen));
    benchmark::DoNotOptimize(s.plainBoolean(Key::fancyModeEnabled));
    benchmark::DoNotOptimize(s.plainBoolean(Key::videoCameraPiPEnabled));
    benchmark::DoNotOptimize(s.plainBoolean(Key::lowerThirdEnabled));
    benchmark::DoNotOptimize(s.lowerThirdText());
    benchmark::DoNotOptimize(s.lowerThirdBarColorHex());
    benchmark::DoNotOptimize(s.lowerThirdTextColorHex());
    benchmark::DoNotOptimize(s.lowerThirdBarOpacity());
    benchmark::DoNotOptimize(s.lowerThirdTextAlignment());
    benchmark::DoNotOptimize(s.lowerThirdScrollSpeed());
    benchmark::DoNotOptimize(s.lowerThirdTextShadowEnabled());
    benchmark::DoNotOptimize(s.lowerThirdGoogleMeetSafeArea());
    benchmark::DoNotOptimize(s.lowerThirdAlwaysScroll());
    benchmark::DoNotOptimize(s.plainBoolean(Key::rssFeedEnabled));
  }
}
BENCHMARK(BM_SettingsReadsOfOneFrame);

}  // namespace
