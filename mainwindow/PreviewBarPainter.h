#pragma once

#include <QPainter>
#include <QRectF>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

#include "mainwindow/PreviewBarFields.h"

namespace vidlark::mainwindow {

// Where the bar view plugs into the preview: it paints the bar (accent line, fill and text) into `bar`, the top
// barH of the preview's bar block, at time `t` (seconds since 1 January 2001 00:00 UTC).
class PreviewBarPainter {
 public:
  virtual ~PreviewBarPainter() = default;
  virtual void paint(QPainter& painter, const QRectF& bar, const PreviewBarFields& fields, double t) = 0;
  // How often the bar changes at this size: nothing while it stands still (the preview's one timer serves it).
  virtual std::optional<std::chrono::milliseconds> repaintInterval(const PreviewBarFields& fields,
                                                                   const QSizeF& bar) const = 0;
};

// The bar's fill with its trimmed text centred, standing still: a plain stand-in for tests and tools.
class PlainPreviewBarPainter final : public PreviewBarPainter {
 public:
  void paint(QPainter& painter, const QRectF& bar, const PreviewBarFields& fields, double t) override;
  std::optional<std::chrono::milliseconds> repaintInterval(const PreviewBarFields&, const QSizeF&) const override {
    return std::nullopt;
  }
};

// The bar view the main window's preview uses.
std::unique_ptr<PreviewBarPainter> makePreviewBarPainter();

}  // namespace vidlark::mainwindow
