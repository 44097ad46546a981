#pragma once

#include <QWidget>

#include <array>

#include "effects/VideoEffect.h"

namespace vidlark::mainwindow {

struct ContentViewSettings;
class ToolbarButton;

// The content of the "Camera Effect" group: one tile per effect, in the picker's order, and the eye button that
// switches the preview's imitation on and off (the camera feed keeps its effect either way). A tile stores its
// effect; the tile of the stored effect is on (none is, for a stored name that names no effect).
class EffectPicker final : public QWidget {
  Q_OBJECT

 public:
  EffectPicker(ContentViewSettings& settings, QWidget* parent = nullptr);

  ToolbarButton& tile(VideoEffect effect) const { return *tiles_[static_cast<std::size_t>(effect)]; }
  ToolbarButton& previewButton() const { return *eye_; }

 private:
  void refresh();

  ContentViewSettings& settings_;
  std::array<ToolbarButton*, allVideoEffects.size()> tiles_{};
  ToolbarButton* eye_ = nullptr;
};

}  // namespace vidlark::mainwindow
