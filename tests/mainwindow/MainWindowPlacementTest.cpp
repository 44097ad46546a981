/*
 * Tests how ContentView places itself and lays out its controls. A new window takes its first
 * position from WindowPlacement::centred on the primary screen's available area. Once shown and
 * moved, it stores its frame in the standard store, and later windows restore that frame through
 * WindowPlacement::fitted, which also pulls an off-screen frame back onto the screen. The tests
 * also check that an onboarding sheet stays centred over its window as the window moves and
 * resizes. At minimum size, every effect control, the preview and the lower-third box must fit the
 * scroll area's width. Expected rectangles come from the same WindowPlacement functions, not from
 * fixed pixels.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "mainwindow/EffectPicker.h"
#include "mainwindow/FloatingImageControls.h"
#include "mainwindow/LivePreviewView.h"
#include "mainwindow/ToolbarButton.h"
#include "mainwindow/WindowPlacement.h"
#include "settings/SharedSettingsKey.h"
#include "tests/mainwindow/MainWindowFixture.h"
#include "tests/support/QtTestHelpers.h"

namespace vidlark::mainwindow {
namespace {

using vidlark::test::waitUntil;

class MainWindowPlacementTest : public test::MainWindowTest {
 protected:
  // This is the screen area left free of panels and docks, so both the expected and the actual
  // placements stay clear of them.
  QRect available() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
  // An unset key gives an empty string, so "nothing stored" compares equal to QString().
  QString storedFrame() const { return standard_->string(StandardDefaultsKey::mainWindowFrame).value_or(QString()); }
};

TEST_F(MainWindowPlacementTest, TheFirstWindowOpensInsideTheScreenAndLaterOnesWhereTheUserLeftIt) {
  ContentView& first = makeWindow();
  EXPECT_EQ(first.geometry(),
            WindowPlacement::centred(QSize(ContentView::kInitialWidth, ContentView::kInitialHeight),
                                     first.minimumSize(), available(), WindowPlacement::kEstimatedFrame));
  EXPECT_EQ(storedFrame(), QString()) << "nothing is stored before the window is on screen";

  first.show();
  // Where the window stands after the user moved it (kept inside the screen with its real frame).
  first.setGeometry(QRect(available().topLeft() + QPoint(40, 60), first.minimumSize() + QSize(10, 20)));
  const QRect moved = first.geometry();
  // The frame is written through as soon as a shown window's geometry changes, in
  // WindowPlacement's text form.
  EXPECT_EQ(storedFrame(), WindowPlacement::storedText(moved));
  first.close();

  ContentView& second = makeWindow();
  // A new window restores the frame left by the closed one, passed through fitted.
  EXPECT_EQ(second.geometry(),
            WindowPlacement::fitted(moved, second.minimumSize(), available(), WindowPlacement::kEstimatedFrame));
  // Somewhere no screen is: brought back onto the screen.
  standard_->setString(StandardDefaultsKey::mainWindowFrame, QStringLiteral("9000,9000,900,600"));
  // This stored frame lies far below and to the right of the screen. The window must still
  // intersect the available area and equal what fitted gives.
  ContentView& third = makeWindow();
  EXPECT_TRUE(available().intersects(third.geometry()));
  EXPECT_EQ(third.geometry(), WindowPlacement::fitted(QRect(9000, 9000, 900, 600), third.minimumSize(), available(),
                                                      WindowPlacement::kEstimatedFrame));
}

TEST_F(MainWindowPlacementTest, TheFirstRunSheetStaysCentredOnTheWindowWhereverItIsMoved) {
  ContentView& window = makeWindow();
  // The factory gets the sheet's parent and a callback, which this test ignores. Its 420 × 300
  // content fixes the sheet's size.
  window.setOnboardingSheet([](QWidget* parent, std::function<void()>) {
    auto* content = new QLabel(QStringLiteral("Welcome"), parent);
    content->setFixedSize(420, 300);
    return content;
  });
  window.show();
  QDialog* sheet = window.onboardingSheet();
  ASSERT_NE(sheet, nullptr);
  // The sheet may show only after the event loop has run, so the test polls instead of checking at
  // once.
  ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
  const auto centred = [&] {
    // Two pixels of Manhattan slack allow for rounding when an odd size difference is split in
    // half.
    return (sheet->frameGeometry().center() - window.frameGeometry().center()).manhattanLength() <= 2;
  };
  EXPECT_TRUE(centred());
  // The window manager (or the user) moves the window after the sheet came up.
  window.move(window.pos() + QPoint(150, 40));
  EXPECT_TRUE(centred());
  window.resize(window.size() + QSize(60, 0));
  EXPECT_TRUE(centred());
}

TEST_F(MainWindowPlacementTest, AtItsMinimumSizeTheWindowShowsEveryControlWithoutAHorizontalScrollBar) {
  ContentView& window = makeWindow();
  window.show();
  window.resize(window.minimumSize());
  ASSERT_TRUE(waitUntil([&] { return window.size() == window.minimumSize(); }));
  QCoreApplication::processEvents();

  // The test climbs three parents from the effect box to reach the scroll area. If the layout
  // nesting changes, the cast gives null and the ASSERT stops the test.
  auto* scroll = window.effectBox()->parentWidget()->parentWidget()->parentWidget();
  auto* area = qobject_cast<QScrollArea*>(scroll);
  ASSERT_NE(area, nullptr);
  EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
  const QRect viewport = area->viewport()->rect();
  // Only the horizontal extent is compared: left and right edges inside the viewport. Vertical
  // scrolling is allowed.
  const auto inView = [&](const QWidget& widget) {
    const QRect where(widget.mapTo(area->viewport(), QPoint(0, 0)), widget.size());
    return where.left() >= viewport.left() && where.right() <= viewport.right();
  };
  EXPECT_TRUE(inView(window.effectPicker().previewButton())) << "the eye button";
  for (const VideoEffect effect : allVideoEffects) {
    EXPECT_TRUE(inView(window.effectPicker().tile(effect))) << rawValue(effect);
  }
  EXPECT_TRUE(inView(window.livePreview())) << "the preview and its corner buttons";
  EXPECT_TRUE(inView(window.floatingImageControls().fancyModeButton()));
  EXPECT_TRUE(inView(*window.lowerThirdBox()));
  // Wider, the row is one line again.
  window.resize(1400, 800);
  ASSERT_TRUE(waitUntil([&] { return window.width() == 1400; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(window.effectPicker().tile(VideoEffect::none).y(), window.effectPicker().previewButton().y());
}

}  // namespace
}  // namespace vidlark::mainwindow
