/*
 * Checks the preset list helpers, how the stored list is read back, and the dialog that manages
 * presets. The helpers in presets:: edit a QStringList in place and return whether it changed; the
 * table test runs each against a fresh copy of A–D. The sheet tests build a LowerThirdPresetsSheet
 * on a reader and a writer over a fixture list, so they can count writes and see what the sheet
 * stored after clicks, key presses and direct calls.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "lowerthird/ElidedLabel.h"
#include "lowerthird/LowerThirdPresets.h"
#include "lowerthird/LowerThirdPresetsSheet.h"
#include "platform/settings/SettingsStore.h"
#include "settings/SharedSettings.h"
#include "tests/lowerthird/QtPrinters.h"
#include "tests/support/QtTestHelpers.h"

namespace vidlark::lowerthird {
namespace {

// The starting list, copied afresh for every case.
const QStringList kABCD{"A", "B", "C", "D"};

TEST(LowerThirdPresetsTest, ListOperations) {
  const struct {
    const char* name;
    // Edits the list in place and returns whether anything changed.
    std::function<bool(QStringList&)> edit;
    QStringList expected;
    bool changed;
  } cases[] = {
      {"add trims", [](QStringList& l) { return presets::add(l, "  E \n"); }, {"A", "B", "C", "D", "E"}, true},
      {"add keeps duplicates", [](QStringList& l) { return presets::add(l, "A"); }, {"A", "B", "C", "D", "A"}, true},
      {"add ignores blank", [](QStringList& l) { return presets::add(l, " \t\n"); }, kABCD, false},
      {"save skips an equal text", [](QStringList& l) { return presets::saveUnique(l, " B "); }, kABCD, false},
      {"save is case-sensitive",
       [](QStringList& l) { return presets::saveUnique(l, "b"); },
       {"A", "B", "C", "D", "b"},
       true},
      {"remove", [](QStringList& l) { return presets::remove(l, 1); }, {"A", "C", "D"}, true},
      {"remove past the end", [](QStringList& l) { return presets::remove(l, 4); }, kABCD, false},
      {"remove negative", [](QStringList& l) { return presets::remove(l, -1); }, kABCD, false},
      {"a second remove of the last row finds it gone",
       [](QStringList& l) {
         // Removes D, so index 3 is now past the end and the next call changes nothing.
         presets::remove(l, 3);
         return presets::remove(l, 3);
       },
       {"A", "B", "C"},
       false},
      {"delete a set",
       [](QStringList& l) {
         // Index 9 is out of range and 0 appears twice; only rows 0 and 3 go, leaving B and C.
         return presets::removeRows(l, {3, 0, 9, 0});
       },
       {"B", "C"},
       true},
      {"delete nothing valid", [](QStringList& l) { return presets::removeRows(l, {7}); }, kABCD, false},
      {"move the last row to the top",
       [](QStringList& l) { return presets::move(l, {3}, 0); },
       {"D", "A", "B", "C"},
       true},
      {"move the first row to the end",
       [](QStringList& l) { return presets::move(l, {0}, 4); },
       {"B", "C", "D", "A"},
       true},
      {"destination counts before the move",
       [](QStringList& l) { return presets::move(l, {0}, 2); },
       {"B", "A", "C", "D"},
       true},
      {"move two rows",
       [](QStringList& l) {
         // Destinations count rows before the move: for {0} to 2, A lands just before C, giving B,
         // A, C, D; here A and C go to the end in their old order, after B and D.
         return presets::move(l, {0, 2}, 4);
       },
       {"B", "D", "A", "C"},
       true},
      {"move onto itself", [](QStringList& l) { return presets::move(l, {1}, 1); }, kABCD, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList list = kABCD;
    // Both the return value and the list are checked, so a helper that edits without reporting it
    // fails.
    EXPECT_EQ(c.edit(list), c.changed);
    EXPECT_EQ(list, c.expected);
  }
}

TEST(LowerThirdPresetsTest, UndecodableStoredListReadsAsEmpty) {
  auto store = std::make_shared<settings::SettingsStore>();
  SharedSettings settings(store);
  // Text that is not JSON, a JSON object, and an array holding a number each read as an empty
  // list.
  for (const QByteArray& stored : {QByteArray("not json"), QByteArray(R"({"a":1})"), QByteArray(R"(["a", 2])")}) {
    SCOPED_TRACE(stored.toStdString());
    store->setData(QStringLiteral("lowerThirdPresets"), stored);
    EXPECT_TRUE(settings.lowerThirdPresets().isEmpty());
  }
  // A string value also reads as empty even when it holds a valid array; only what
  // setLowerThirdPresets writes reads back.
  store->setString(QStringLiteral("lowerThirdPresets"), QStringLiteral(R"(["a"])"));
  EXPECT_TRUE(settings.lowerThirdPresets().isEmpty());
  settings.setLowerThirdPresets({"x", "y"});
  EXPECT_EQ(settings.lowerThirdPresets(), (QStringList{"x", "y"}));
}

class LowerThirdPresetsSheetTest : public ::testing::Test {
 protected:
  // The reader returns the fixture list and the writer replaces it and counts writes, so each test
  // sees how many times the sheet stored.
  LowerThirdPresetsSheetTest()
      : sheet_([this] { return list_; },
               [this](const QStringList& list) {
                 list_ = list;
                 ++stores_;
               }) {}

  // Declared before sheet_ so they are built before the sheet and outlive it, since its callbacks
  // use them.
  QStringList list_{"One", "Two", "Three"};
  int stores_ = 0;
  LowerThirdPresetsSheet sheet_;
};

TEST_F(LowerThirdPresetsSheetTest, ReturnInTheFieldAddsAndNeverCloses) {
  sheet_.show();
  // Counts the dialog's finished signal, to show that Return never closes it.
  QSignalSpy finished(&sheet_, &QDialog::finished);
  sheet_.newPresetField()->setFocus();
  QTest::keyClicks(sheet_.newPresetField(), QStringLiteral("   "));
  EXPECT_FALSE(sheet_.addButton()->isEnabled());
  // Return on a blank field stores nothing, keeps the text and leaves the dialog open.
  QTest::keyClick(sheet_.newPresetField(), Qt::Key_Return);
  EXPECT_EQ(stores_, 0);
  EXPECT_EQ(sheet_.newPresetField()->text(), QStringLiteral("   "));
  EXPECT_TRUE(sheet_.isVisible());

  // Typed after the three spaces, so the field holds "   Four ", which is stored trimmed as
  // "Four".
  QTest::keyClicks(sheet_.newPresetField(), QStringLiteral("Four "));
  EXPECT_TRUE(sheet_.addButton()->isEnabled());
  QTest::keyClick(sheet_.newPresetField(), Qt::Key_Return);
  EXPECT_EQ(list_, (QStringList{"One", "Two", "Three", "Four"}));
  EXPECT_EQ(stores_, 1);
  // A successful add clears the field and adds a row.
  EXPECT_TRUE(sheet_.newPresetField()->text().isEmpty());
  EXPECT_EQ(sheet_.list()->count(), 4);
  EXPECT_TRUE(sheet_.isVisible());
  EXPECT_EQ(finished.count(), 0);

  // Only Done closes the sheet, emitting finished once.
  sheet_.doneButton()->click();
  EXPECT_FALSE(sheet_.isVisible());
  EXPECT_EQ(finished.count(), 1);
}

TEST_F(LowerThirdPresetsSheetTest, RemoveButtonsAndReorder) {
  sheet_.show();
  // A double click on a remove button removes one row; the second click finds its row gone.
  QPushButton* remove = sheet_.removeButton(2);
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(remove->toolTip(), QStringLiteral("Remove Preset"));
  // Two direct calls stand in for a double click; the second sees only rows 0 and 1 and does
  // nothing, so there is one write.
  sheet_.removePreset(2);
  sheet_.removePreset(2);
  EXPECT_EQ(list_, (QStringList{"One", "Two"}));
  EXPECT_EQ(stores_, 1);
  EXPECT_EQ(sheet_.list()->count(), 2);
  // No button exists for a row that is gone.
  EXPECT_EQ(sheet_.removeButton(2), nullptr);

  sheet_.removeButton(0)->click();
  // A click removes its row later, so the test waits for the write.
  ASSERT_TRUE(vidlark::test::waitUntil([&] { return list_.size() == 1; }));
  EXPECT_EQ(list_, QStringList{"Two"});

  list_ = {"A", "B", "C"};
  // The fixture list was changed without the sheet, so reload is needed before row indexes match
  // it.
  sheet_.reload();
  // Row 2 to position 0 gives C, A, B; deleting rows 0 and 2 of that leaves A.
  sheet_.movePresets({2}, 0);
  EXPECT_EQ(list_, (QStringList{"C", "A", "B"}));
  sheet_.deletePresets({0, 2});
  EXPECT_EQ(list_, QStringList{"A"});
}

TEST_F(LowerThirdPresetsSheetTest, ALongPresetLeavesEveryRowAndRemoveButtonInView) {
  QString longText;
  while (longText.size() < 300) {
    longText += QStringLiteral("Breaking news from the studio ");
  }
  // Fifteen rows make the list scroll vertically, and one preset is too wide for any row.
  list_ = {"Short", longText.left(300), "Third"};
  for (int i = 0; i < 12; ++i) {
    list_.append(QStringLiteral("Filler %1").arg(i));
  }
  sheet_.reload();
  sheet_.show();
  QListWidget* list = sheet_.list();
  const auto expectRowsInView = [&] {
    QApplication::processEvents();
    const QRect viewport = list->viewport()->rect();
    // No horizontal scrolling: every row must fit the viewport width.
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    for (int row = 0; row < list->count(); ++row) {
      SCOPED_TRACE(row);
      const QRect rect = list->visualItemRect(list->item(row));
      EXPECT_LE(rect.width(), viewport.width());
      QPushButton* remove = sheet_.removeButton(row);
      ASSERT_NE(remove, nullptr);
      const QRect button(remove->mapTo(list->viewport(), QPoint(0, 0)), remove->size());
      EXPECT_GE(button.left(), viewport.left());
      EXPECT_LE(button.right(), viewport.right());
      EXPECT_GT(button.width(), 0);
      // The row shows the whole preset, cut short where it does not fit.
      auto* label = list->itemWidget(list->item(row))->findChild<ElidedLabel*>();
      ASSERT_NE(label, nullptr);
      // The label holds the whole preset; the shortening is only in how it is drawn.
      EXPECT_EQ(label->text(), list_[row]);
      // The text ends before the remove button starts, so the two never overlap.
      EXPECT_LT(label->geometry().right(), remove->geometry().left());
    }
  };
  expectRowsInView();

  // A removal leaves the list where the user had scrolled it.
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
  const int scrolled = list->verticalScrollBar()->value();
  ASSERT_GT(scrolled, 0);
  sheet_.removeButton(list->count() - 1)->click();
  ASSERT_TRUE(vidlark::test::waitUntil([&] { return list_.size() == 14; }));
  // The position is kept, limited only by the new, smaller maximum.
  EXPECT_EQ(list->verticalScrollBar()->value(), std::min(scrolled, list->verticalScrollBar()->maximum()));
  EXPECT_GT(list->verticalScrollBar()->value(), 0);
  expectRowsInView();
}

}  // namespace
}  // namespace vidlark::lowerthird
