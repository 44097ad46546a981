#include "mainwindow/EffectPicker.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "mainwindow/ContentViewSettings.h"
#include "mainwindow/MainWindowTexts.h"
#include "mainwindow/ToolbarButton.h"
#include "mainwindow/WrappingRow.h"

namespace vidlark::mainwindow {
namespace {

QString text(std::string_view raw) {
  return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

}  // namespace

EffectPicker::EffectPicker(ContentViewSettings& settings, QWidget* parent) : QWidget(parent), settings_(settings) {
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  // As tall as a tile, so that it reads level with the first line of tiles.
  auto* label = new QLabel(MainWindowTexts::effect(), this);
  label->setMinimumHeight(ToolbarButton::kSide + 2 * ToolbarButton::kGlowMargin);
  row->addWidget(label, 0, Qt::AlignTop);
  row->addSpacing(2 * ToolbarButton::kGlowMargin);
  // The buttons carry room for their glow on each side; the faces stand 8 apart. Where the group is narrower than
  // the sixteen tiles and the eye, they go on in a second line.
  auto* tiles = new WrappingRow(8 - 2 * ToolbarButton::kGlowMargin, 2);
  for (const VideoEffect effect : allVideoEffects) {
    GlyphPainter glyph =
        effect == VideoEffect::xray ? GlyphPainter(paintXrayGlyph) : symbolGlyph(text(symbolName(effect)));
    auto* tile = new ToolbarButton(std::move(glyph), this);
    tile->setToolTip(text(displayName(effect)));
    tile->setAccessibleName(text(displayName(effect)));
    connect(tile, &QAbstractButton::clicked, this,
            [this, effect] { settings_.videoEffectRaw = text(rawValue(effect)); });
    tiles_[static_cast<std::size_t>(effect)] = tile;
    tiles->addWidget(tile);
  }
  tiles->addWidget(toolbarDivider(this));
  eye_ = new ToolbarButton({}, this);
  connect(eye_, &QAbstractButton::clicked, this,
          [this] { settings_.showEffectPreview = !settings_.showEffectPreview; });
  tiles->addWidget(eye_);
  row->addLayout(tiles, 1);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addLayout(row);

  connect(&settings_.videoEffectRaw.notifier(), &settings::BoundSettingNotifier::changed, this, &EffectPicker::refresh);
  connect(&settings_.showEffectPreview.notifier(), &settings::BoundSettingNotifier::changed, this,
          &EffectPicker::refresh);
  refresh();
}

void EffectPicker::refresh() {
  for (const VideoEffect effect : allVideoEffects) {
    // A plain comparison: a name that differs only in case turns no tile on.
    tiles_[static_cast<std::size_t>(effect)]->setOn(settings_.videoEffectRaw.value() == text(rawValue(effect)));
  }
  const bool previewing = settings_.showEffectPreview;
  eye_->setOn(previewing);
  eye_->setGlyph(symbolGlyph(previewing ? QStringLiteral("eye.fill") : QStringLiteral("eye.slash.fill")));
  eye_->setToolTip(previewing ? MainWindowTexts::hideEffectPreview() : MainWindowTexts::showEffectPreview());
}

}  // namespace vidlark::mainwindow
