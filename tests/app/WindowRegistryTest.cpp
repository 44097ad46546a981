/*
 * Checks that WindowRegistry makes a declared window on its first open, and that later opens
 * return that same window restored and visible. A closed window leaves the registry at once and is
 * rebuilt on the next open, even before its deferred deletion has run. destroyAll deletes every
 * open window. The fixture's factory counts its calls in made.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "app/WindowRegistry.h"
#include "tests/support/QtTestHelpers.h"

namespace vidlark {
namespace {

class WindowRegistryTest : public ::testing::Test {
 protected:
  WindowRegistryTest() {
    // Counting calls lets each test tell a reused window from a newly made one.
    registry.declare("help", [this] {
      ++made;
      return new QWidget;
    });
  }
  int made = 0;
  WindowRegistry registry;
};

TEST_F(WindowRegistryTest, OpensOnceAndBringsTheSameWindowForwardAfterwards) {
  QWidget* first = registry.open("help");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  // Minimizing first shows that the second open restores the window rather than only returning it.
  first->showMinimized();
  QWidget* again = registry.open("help");
  EXPECT_EQ(again, first);
  EXPECT_EQ(made, 1);
  EXPECT_FALSE(again->isMinimized());
  EXPECT_TRUE(again->isVisible());
  EXPECT_EQ(registry.window("help"), first);
  // An undeclared name gives null from both open and window.
  EXPECT_EQ(registry.open("nothing"), nullptr);
  EXPECT_EQ(registry.window("nothing"), nullptr);
}

TEST_F(WindowRegistryTest, AClosedWindowIsDestroyedAndTheNextOpeningMakesAFreshOne) {
  QPointer<QWidget> first = registry.open("help");
  first->close();
  // The registry forgets the window as soon as it closes, before Qt deletes it.
  EXPECT_EQ(registry.window("help"), nullptr);
  // Deletion is deferred to the event loop, so the test waits until the QPointer clears.
  EXPECT_TRUE(test::waitUntil([&] { return first.isNull(); }));
  QWidget* second = registry.open("help");
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(made, 2);
}

TEST_F(WindowRegistryTest, NeverTwoAtOnceEvenWhenReopenedBeforeTheClosedOneIsDeleted) {
  QPointer<QWidget> first = registry.open("help");
  first->close();
  QWidget* second = registry.open("help");  // no event loop ran: the first still waits for its deletion
  // The closed window is already gone although no event loop ran, so reopening itself removed it.
  EXPECT_TRUE(first.isNull());
  int visible = 0;
  // Counting the visible top-level widgets shows that only the new window is on screen.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    visible += widget->isVisible() ? 1 : 0;
  }
  EXPECT_EQ(visible, 1);
  EXPECT_TRUE(second->isVisible());
}

TEST_F(WindowRegistryTest, DestroyAllTakesEveryOpenWindow) {
  QPointer<QWidget> window = registry.open("help");
  registry.destroyAll();
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(registry.window("help"), nullptr);
}

}  // namespace
}  // namespace vidlark
