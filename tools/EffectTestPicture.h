#pragma once

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <memory>

#include "platform/gfx/Image.h"

namespace vidlark::tools {

// A camera-like test picture for looking at effects: a sky and a floor, a figure with a face, colour bars, a grey
// wedge and a fine checker, as a premultiplied QImage, top row first.
inline QImage effectTestImage(int width = 1280, int height = 720) {
  auto image = std::make_shared<QImage>(width, height, QImage::Format_ARGB32_Premultiplied);
  const double w = width, h = height;
  {
    QPainter p(image.get());
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, h * 0.6);
    sky.setColorAt(0, QColor(40, 90, 170));
    sky.setColorAt(1, QColor(170, 200, 230));
    p.fillRect(QRectF(0, 0, w, h * 0.6), sky);
    QLinearGradient floor(0, h * 0.6, 0, h);
    floor.setColorAt(0, QColor(120, 90, 60));
    floor.setColorAt(1, QColor(50, 35, 25));
    p.fillRect(QRectF(0, h * 0.6, w, h * 0.4), floor);

    // Colour bars along the top.
    const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue, Qt::black};
    for (int i = 0; i < 8; ++i) {
      p.fillRect(QRectF(w * 0.55 + i * w * 0.05, h * 0.05, w * 0.05, h * 0.18), bars[i]);
    }
    // Grey wedge along the bottom.
    for (int i = 0; i <= 10; ++i) {
      const int v = i * 255 / 10;
      p.fillRect(QRectF(w * 0.05 + i * w * 0.04, h * 0.88, w * 0.04, h * 0.08), QColor(v, v, v));
    }
    // Fine checker at the right.
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 24; ++x) {
        if ((x + y) % 2 == 0) {
          p.fillRect(QRectF(w * 0.78 + x * 6, h * 0.55 + y * 6, 6, 6), Qt::white);
        } else {
          p.fillRect(QRectF(w * 0.78 + x * 6, h * 0.55 + y * 6, 6, 6), QColor(20, 20, 20));
        }
      }
    }
    // A figure: shoulders, neck, face with hair and eyes.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 60, 110));
    p.drawRoundedRect(QRectF(w * 0.22, h * 0.62, w * 0.26, h * 0.5), w * 0.05, w * 0.05);
    p.setBrush(QColor(205, 150, 120));
    p.drawRect(QRectF(w * 0.325, h * 0.5, w * 0.05, h * 0.14));
    QRadialGradient face(w * 0.34, h * 0.36, h * 0.2);
    face.setColorAt(0, QColor(240, 195, 165));
    face.setColorAt(1, QColor(190, 130, 100));
    p.setBrush(face);
    p.drawEllipse(QPointF(w * 0.35, h * 0.38), h * 0.13, h * 0.17);
    p.setBrush(QColor(60, 35, 20));
    p.drawChord(QRectF(w * 0.35 - h * 0.14, h * 0.19, h * 0.28, h * 0.2), 0, 180 * 16);
    p.setBrush(QColor(30, 30, 40));
    p.drawEllipse(QPointF(w * 0.35 - h * 0.05, h * 0.37), h * 0.015, h * 0.012);
    p.drawEllipse(QPointF(w * 0.35 + h * 0.05, h * 0.37), h * 0.015, h * 0.012);
    p.setBrush(QColor(170, 70, 70));
    p.drawEllipse(QPointF(w * 0.35, h * 0.47), h * 0.04, h * 0.012);
    // A lamp: a small bright spot.
    QRadialGradient lamp(w * 0.68, h * 0.42, h * 0.06);
    lamp.setColorAt(0, QColor(255, 250, 220));
    lamp.setColorAt(1, QColor(255, 220, 150, 0));
    p.setBrush(lamp);
    p.drawEllipse(QPointF(w * 0.68, h * 0.42), h * 0.06, h * 0.06);
  }
  return *image;
}

// The test picture drawn as BGRA8 and wrapped the way camera frames are. Extent 0, 0, width, height.
inline gfx::Image effectTestPicture(int width = 1280, int height = 720) {
  auto image = std::make_shared<QImage>(effectTestImage(width, height));
  const std::uint8_t* bits = image->constBits();
  const int stride = static_cast<int>(image->bytesPerLine());
  return gfx::Image::fromBGRA8(bits, width, height, stride, image);
}

}  // namespace vidlark::tools
