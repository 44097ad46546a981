#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QMimeData>

#include <memory>

#include "library/LibraryListModel.h"
#include "library/LibraryMessages.h"
#include "library/LibrarySidebarState.h"
#include "library/SidebarTags.h"
#include "platform/settings/SettingsStore.h"
#include "tests/library/LibraryTestSupport.h"

namespace vidlark::library {
namespace {

using namespace testing;
using RowKind = LibraryListModel::RowKind;

// The list's model over a controller and a window state, with no widget anywhere. Qt's model tester watches
// every rebuild for rows, parents and indexes that disagree.
class LibraryListModelTest : public LibraryFixture {
 protected:
  void SetUp() override {
    LibraryFixture::SetUp();
    f = {QUuid::createUuid(), QStringLiteral("F")};
    g = {QUuid::createUuid(), QStringLiteral("G")};
    a = imageItem(QStringLiteral("apple"));
    b = imageItem(QStringLiteral("banana"), f.id);
    controller().setItems({a, b});
    controller().setFolders({f, g});
    state = std::make_unique<LibrarySidebarState>(SharedSettings(std::make_shared<settings::SettingsStore>()));
    model = std::make_unique<LibraryListModel>(controller(), *state);
    tester =
        std::make_unique<QAbstractItemModelTester>(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  }
  void TearDown() override {
    tester.reset();
    model.reset();
    state.reset();
    LibraryFixture::TearDown();
  }

  // Each row as "kind:title", children indented by two spaces.
  QStringList rows() const {
    QStringList result;
    const auto describe = [](const QModelIndex& index) {
      static const char* const names[] = {"allItemsHeader", "folderHeader", "allItemsRow",
                                          "folderRow",      "searchRow",    "emptyFolderText"};
      return QString::fromLatin1(names[static_cast<int>(LibraryListModel::kind(index))]) + QLatin1Char(':') +
             index.data().toString();
    };
    for (int top = 0; top < model->rowCount(); ++top) {
      const QModelIndex header = model->index(top, 0);
      result.append(describe(header));
      for (int child = 0; child < model->rowCount(header); ++child) {
        result.append(QStringLiteral("  ") + describe(model->index(child, 0, header)));
      }
    }
    return result;
  }

  static std::unique_ptr<QMimeData> folderDrag(const QUuid& folder) {
    auto mime = std::make_unique<QMimeData>();
    mime->setData(QString::fromLatin1(LibraryListModel::folderMimeType), idString(folder).toLatin1());
    return mime;
  }

  OverlayFolder f, g;
  OverlayLibraryItem a, b;
  std::unique_ptr<LibrarySidebarState> state;
  std::unique_ptr<LibraryListModel> model;
  std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(LibraryListModelTest, RowsFollowTheLibraryAndTheSearch) {
  EXPECT_EQ(rows(),
            (QStringList{"allItemsHeader:All Items", "  allItemsRow:apple", "  allItemsRow:banana", "folderHeader:F",
                         "  folderRow:banana", "folderHeader:G", "  emptyFolderText:" + messages::emptyFolder()}));
  EXPECT_EQ(model->groupHeader(f.id).data(LibraryListModel::countRole).toString(), QStringLiteral("1"));
  EXPECT_EQ(model->groupHeader(g.id).data(LibraryListModel::countRole).toString(), QStringLiteral("0"));
  // Tags only on item rows, and each names its row.
  EXPECT_EQ(model->indexWithTag(folderRowTag(f.id, b.id)).parent(), model->groupHeader(f.id));
  EXPECT_EQ(model->indexWithTag(allItemsRowTag(b.id)).parent(), model->groupHeader(std::nullopt));
  EXPECT_FALSE(model->groupHeader(f.id).data(LibraryListModel::tagRole).isValid());
  EXPECT_FALSE(model->indexWithTag(QString()).isValid());
  // Headers can be opened even when empty; only item rows can be selected.
  controller().setItems({});
  EXPECT_TRUE(model->hasChildren(model->groupHeader(std::nullopt)));
  EXPECT_EQ(model->rowCount(model->groupHeader(std::nullopt)), 0);
  EXPECT_FALSE(model->flags(model->groupHeader(f.id)).testFlag(Qt::ItemIsSelectable));
  controller().setItems({a, b});

  // A change of the library or the search rebuilds the rows.
  controller().renameFolder(g.id, QStringLiteral("Greens"));
  EXPECT_TRUE(rows().contains(QStringLiteral("folderHeader:Greens")));
  state->setLibrarySearchText(QStringLiteral(" BAN "));
  EXPECT_EQ(rows(), (QStringList{"searchRow:banana"}));
  const QModelIndex result = model->index(0, 0);
  EXPECT_EQ(result.data(LibraryListModel::tagRole).toString(), allItemsRowTag(b.id));
  EXPECT_TRUE(result.flags().testFlag(Qt::ItemIsSelectable));
  EXPECT_FALSE(result.flags().testFlag(Qt::ItemIsDragEnabled));
  EXPECT_EQ(model->item(result)->id, b.id);
  state->setLibrarySearchText(QString());
  EXPECT_EQ(rows().size(), 7);
}

TEST_F(LibraryListModelTest, DraggedRowsCarryTheirIDs) {
  const std::unique_ptr<QMimeData> folder(model->mimeData({model->groupHeader(f.id)}));
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->data(QString::fromLatin1(LibraryListModel::folderMimeType)), idString(f.id).toLatin1());
  EXPECT_FALSE(folder->hasText());
  const std::unique_ptr<QMimeData> item(model->mimeData({model->indexWithTag(folderRowTag(f.id, b.id))}));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), idString(b.id));
  // Nothing to drag on the All Items header or a folder's empty text.
  EXPECT_EQ(model->mimeData({model->groupHeader(std::nullopt)}), nullptr);
  EXPECT_EQ(model->mimeData({model->index(0, 0, model->groupHeader(g.id))}), nullptr);
}

TEST_F(LibraryListModelTest, AFolderDropForAFolderThatWentAwayIsRefused) {
  const auto drag = folderDrag(g.id);
  ASSERT_TRUE(model->acceptsDrop(drag.get(), QModelIndex()));
  controller().deleteFolder(g.id);  // while the drag is on its way
  EXPECT_FALSE(model->dropFolder(drag.get(), 0));
  EXPECT_EQ(controller().folders(), std::vector<OverlayFolder>{f});

  // A live one moves, even when it lands where it was (the drop is still taken).
  const auto live = folderDrag(f.id);
  EXPECT_TRUE(model->dropFolder(live.get(), 0));
  EXPECT_EQ(controller().folders(), std::vector<OverlayFolder>{f});
  // While searching nothing is dropped.
  state->setLibrarySearchText(QStringLiteral("a"));
  EXPECT_FALSE(model->acceptsDrop(live.get(), QModelIndex()));
  EXPECT_FALSE(model->dropFolder(live.get(), 1));
}

TEST_F(LibraryListModelTest, ItemDropsGoThroughTheRowTheyLandOn) {
  QMimeData mime;
  mime.setText(idString(a.id));
  // On a folder's empty text: filed there, at the end of the library.
  EXPECT_TRUE(model->dropItems(&mime, model->index(0, 0, model->groupHeader(g.id))));
  EXPECT_EQ(controller().items().back().id, a.id);
  EXPECT_EQ(controller().items().back().folderID, g.id);
  // The All Items header and no row at all take nothing.
  EXPECT_FALSE(model->dropItems(&mime, model->groupHeader(std::nullopt)));
  EXPECT_FALSE(model->dropItems(&mime, QModelIndex()));
  // A folder drag is no item drop, even on an item row.
  const auto folder = folderDrag(f.id);
  EXPECT_FALSE(model->dropItems(folder.get(), model->indexWithTag(allItemsRowTag(b.id))));
  EXPECT_EQ(controller().folders(), (std::vector<OverlayFolder>{f, g}));
}

}  // namespace
}  // namespace vidlark::library
