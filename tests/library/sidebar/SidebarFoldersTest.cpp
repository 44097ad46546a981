/*
 * Drives the library sidebar through its fixture's list view. It checks how the All Items group
 * and folder groups are built, and how their open or closed state is stored in the shared settings
 * suite and restored. It also checks how dropped item ids reorder or refile items depending on the
 * row they land on, and how folder groups are reordered and saved. SetUp seeds folders F and G and
 * items in the order a, b, c, d, with a and d unfiled, b in F and c in G. Each test builds the
 * window with column() after any extra seeding or stored settings it needs.
 */
#include <gtest/gtest.h>

#include "settings/SharedSettingsKey.h"
#include "tests/library/sidebar/SidebarTestSupport.h"

namespace vidlark::library {
namespace {

using namespace testing;

class SidebarFoldersTest : public SidebarFixture {
 protected:
  void SetUp() override {
    SidebarFixture::SetUp();
    f = folder(QStringLiteral("F"));
    g = folder(QStringLiteral("G"));
    a = imageItem(QStringLiteral("a"));
    b = imageItem(QStringLiteral("b"), f.id);
    c = imageItem(QStringLiteral("c"), g.id);
    d = videoItem(QStringLiteral("d"));
    seed({a, b, c, d}, {f, g});
  }

  // Display names in the controller's current library order, used to compare reorders.
  std::vector<QString> order() {
    std::vector<QString> names;
    for (const auto& item : controller().items()) {
      names.push_back(item.displayName);
    }
    return names;
  }
  // Looks the item up by id in the controller, since the fixture's own copies are never updated;
  // gives nullopt both for an unfiled item and for an id that is not found.
  std::optional<QUuid> folderOf(const OverlayLibraryItem& item) {
    for (const auto& entry : controller().items()) {
      if (entry.id == item.id) {
        return entry.folderID;
      }
    }
    return std::nullopt;
  }
  // The count text shown on the folder's group header.
  QString count(const OverlayFolder& folder) {
    return list().groupHeader(folder.id).data(LibraryListModel::countRole).toString();
  }
  // The stored comma-separated ids of collapsed folders, or empty when the key is unset.
  QString storedCollapsed() { return suite()->string(SharedSettingsKey::libraryCollapsedFolderIDs).value_or(""); }

  OverlayFolder f, g;
  OverlayLibraryItem a, b, c, d;
};

// Three top-level groups: All Items with all four items, then F and G. b is listed under both All
// Items and F.
TEST_F(SidebarFoldersTest, GroupsListTheirItemsWithACountAndAllItemsListsEverything) {
  column();
  EXPECT_EQ(topLevelCount(), 3);
  const QModelIndex all = list().groupHeader(std::nullopt);
  EXPECT_EQ(text(all), QStringLiteral("All Items"));
  EXPECT_EQ(list().model()->rowCount(all), 4);
  EXPECT_EQ(text(list().groupHeader(f.id)), QStringLiteral("F"));
  EXPECT_EQ(count(f), QStringLiteral("1"));
  EXPECT_TRUE(folderRow(f, b).isValid());
  EXPECT_TRUE(allRow(b).isValid());  // listed twice
  EXPECT_EQ(LibraryListModel::kind(child(list().groupHeader(f.id), 0)), LibraryList::RowKind::folderRow);

  // A folder whose last item leaves shows the empty text and 0.
  controller().setFolder(std::nullopt, b.id);
  EXPECT_EQ(count(f), QStringLiteral("0"));
  EXPECT_EQ(LibraryListModel::kind(child(list().groupHeader(f.id), 0)), LibraryList::RowKind::emptyFolderText);
}

TEST_F(SidebarFoldersTest, OpenAndClosedGroupsAreStoredAndSurviveANewWindow) {
  column();
  // Everything starts open.
  EXPECT_TRUE(list().isExpanded(list().groupHeader(std::nullopt)));
  EXPECT_TRUE(list().isExpanded(list().groupHeader(f.id)));

  // Collapsing All Items stores false explicitly; the contains check shows it is written rather
  // than left at a default.
  list().collapse(list().groupHeader(std::nullopt));
  EXPECT_FALSE(suite()->boolean(SharedSettingsKey::libraryAllItemsExpanded));
  EXPECT_TRUE(suite()->contains(SharedSettingsKey::libraryAllItemsExpanded));
  list().collapse(list().groupHeader(f.id));
  EXPECT_EQ(storedCollapsed(), idString(f.id));
  list().collapse(list().groupHeader(g.id));
  const QString both = storedCollapsed();
  // Two collapsed folders are stored as comma-separated ids, in either order.
  EXPECT_TRUE(both == idString(f.id) + "," + idString(g.id) || both == idString(g.id) + "," + idString(f.id));

  // A rebuild keeps them closed; so does a new window over the same suite.
  controller().renameItem(a.id, QStringLiteral("a2"));
  EXPECT_FALSE(list().isExpanded(list().groupHeader(f.id)));
  reopenWindow();
  EXPECT_FALSE(list().isExpanded(list().groupHeader(std::nullopt)));
  EXPECT_FALSE(list().isExpanded(list().groupHeader(f.id)));
  EXPECT_FALSE(list().isExpanded(list().groupHeader(g.id)));

  // Expanding F drops only its id from the stored list and leaves G's.
  list().expand(list().groupHeader(f.id));
  EXPECT_EQ(storedCollapsed(), idString(g.id));
  list().expand(list().groupHeader(std::nullopt));
  EXPECT_TRUE(suite()->boolean(SharedSettingsKey::libraryAllItemsExpanded));
}

// The stored value holds empty entries, a non-id and the id of no folder; only G, the one real
// folder named, starts closed.
TEST_F(SidebarFoldersTest, AStoredValueWithJunkClosesExactlyTheFoldersItNames) {
  suite()->setString(SharedSettingsKey::libraryCollapsedFolderIDs,
                     QStringLiteral(",,not-a-folder,") + idString(g.id) + "," + idString(QUuid::createUuid()));
  column();
  EXPECT_TRUE(list().isExpanded(list().groupHeader(f.id)));
  EXPECT_FALSE(list().isExpanded(list().groupHeader(g.id)));
  // A new folder starts open; a write from elsewhere reaches the open list.
  column().createFolder();
  state().setRenamingFolder(std::nullopt);
  EXPECT_TRUE(list().isExpanded(list().groupHeader(controller().folders().back().id)));
  suite()->setString(SharedSettingsKey::libraryCollapsedFolderIDs, idString(f.id));
  EXPECT_FALSE(list().isExpanded(list().groupHeader(f.id)));
  EXPECT_TRUE(list().isExpanded(list().groupHeader(g.id)));
}

// Worked orders from a, b, c, d: d dropped on F's row of b moves just above b and into F, giving
// a, d, b, c, with F counting 2 and d as its first child. c dropped on F's header is filed in F
// and moved to the end, already its place, so the order stays and G falls to 0. c dropped on a's
// All Items row moves before a, giving c, a, d, b, and keeps folder F.
TEST_F(SidebarFoldersTest, DropsOnRowsReorderOrFileAsTheTargetSays) {
  column();
  // An unfiled item dropped on F's row of b lands in F, right above b.
  EXPECT_TRUE(dropText(idString(d.id), centreOf(folderRow(f, b))));
  EXPECT_EQ(order(), (std::vector<QString>{"a", "d", "b", "c"}));
  EXPECT_EQ(folderOf(d), f.id);
  EXPECT_EQ(count(f), QStringLiteral("2"));
  EXPECT_EQ(child(list().groupHeader(f.id), 0).data(LibraryListModel::itemRole).toUuid(), d.id);

  // An item of G dropped on F's header moves to F and to the end.
  EXPECT_TRUE(dropText(idString(c.id), centreOf(list().groupHeader(f.id))));
  EXPECT_EQ(order(), (std::vector<QString>{"a", "d", "b", "c"}));
  EXPECT_EQ(folderOf(c), f.id);
  EXPECT_EQ(count(g), QStringLiteral("0"));

  // Dropped on an All Items row, an item moves before it and keeps its folder.
  EXPECT_TRUE(dropText(idString(c.id), centreOf(allRow(a))));
  EXPECT_EQ(order(), (std::vector<QString>{"c", "a", "d", "b"}));
  EXPECT_EQ(folderOf(c), f.id);

  // On G's empty text: filed in G, at the end.
  EXPECT_TRUE(dropText(idString(a.id), centreOf(child(list().groupHeader(g.id), 0))));
  EXPECT_EQ(folderOf(a), g.id);
  EXPECT_EQ(order().back(), QStringLiteral("a"));
}

// Each drop must return false and leave the items equal to the snapshot. Plain text, an unknown
// id, the All Items header and an item on its own row are all refused. So is junk on the first
// line, because an All Items row looks only at the first value.
TEST_F(SidebarFoldersTest, DropsThatChangeNothingAreRefused) {
  column();
  const auto before = controller().items();
  struct Case {
    const char* what;
    QString text;
    QModelIndex target;
  };
  const Case cases[] = {
      {"an item on its own All Items row", idString(a.id), allRow(a)},
      {"an item on its own folder row", idString(b.id), folderRow(f, b)},
      {"text on an All Items row", QStringLiteral("hello"), allRow(a)},
      {"text on a folder row", QStringLiteral("hello"), folderRow(f, b)},
      {"text on a folder header", QStringLiteral("hello"), list().groupHeader(g.id)},
      {"an unknown id on an All Items row", idString(QUuid::createUuid()), allRow(a)},
      {"an item on the All Items header", idString(d.id), list().groupHeader(std::nullopt)},
      {"a second value after junk on an All Items row", QStringLiteral("junk\n") + idString(d.id), allRow(a)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(dropText(c.text, centreOf(c.target))) << c.what;
    EXPECT_EQ(controller().items(), before) << c.what;
  }
}

// Onto G's header the junk line is skipped, and d then a are filed in G and moved to the end in
// the dropped order: b, c, d, a. Onto b's All Items row only the first id, a, moves, landing
// before b: a, b, c, d.
TEST_F(SidebarFoldersTest, SeveralIDsDroppedAtOnce) {
  column();
  // On a folder all of them are filed, in the dropped order; junk among them is skipped.
  EXPECT_TRUE(
      dropText(QStringLiteral("junk\n") + idString(d.id) + "\n" + idString(a.id), centreOf(list().groupHeader(g.id))));
  EXPECT_EQ(order(), (std::vector<QString>{"b", "c", "d", "a"}));
  EXPECT_EQ(folderOf(d), g.id);
  EXPECT_EQ(folderOf(a), g.id);
  // On an All Items row only the first one moves.
  EXPECT_TRUE(dropText(idString(a.id) + "\n" + idString(d.id), centreOf(allRow(b))));
  EXPECT_EQ(order(), (std::vector<QString>{"a", "b", "c", "d"}));
}

// While searching for "a", a shows as a search row that cannot be dragged, and a drop on it is
// refused with the order unchanged.
TEST_F(SidebarFoldersTest, SearchResultsAreNeitherDraggableNorDropTargets) {
  column();
  state().setLibrarySearchText(QStringLiteral("a"));
  const QModelIndex result = allRow(a);
  ASSERT_TRUE(result.isValid());
  EXPECT_EQ(LibraryListModel::kind(result), LibraryList::RowKind::searchRow);
  EXPECT_FALSE(result.flags().testFlag(Qt::ItemIsDragEnabled));
  EXPECT_FALSE(dropText(idString(d.id), centreOf(result)));
  EXPECT_EQ(order(), (std::vector<QString>{"a", "b", "c", "d"}));
}

// moveFolders takes indices into the list before the move and a destination position in that same
// list. From F, G, H, moving {0} to 3 gives G, H, F, moving {2} to 0 gives F, G, H, and moving {0,
// 2} to 1 places F and H before G: F, H, G. Dragging G's header onto the upper half of F's header
// then puts G above F: G, F, H.
TEST_F(SidebarFoldersTest, FolderGroupsAreReorderedByDraggingAndTheOrderIsSaved) {
  const OverlayFolder h = folder(QStringLiteral("H"));
  seed(controller().items(), {f, g, h});
  column();
  const auto names = [this] {
    std::vector<QString> result;
    for (const auto& folder : controller().folders()) {
      result.push_back(folder.name);
    }
    return result;
  };
  controller().moveFolders({0}, 3);
  EXPECT_EQ(names(), (std::vector<QString>{"G", "H", "F"}));
  controller().moveFolders({2}, 0);
  EXPECT_EQ(names(), (std::vector<QString>{"F", "G", "H"}));
  controller().moveFolders({0, 2}, 1);
  EXPECT_EQ(names(), (std::vector<QString>{"F", "H", "G"}));

  // A dragged header dropped on the upper half of another lands above it.
  QMimeData mime;
  mime.setData(QString::fromLatin1(LibraryListModel::folderMimeType), idString(g.id).toLatin1());
  const QRect fHeader = list().visualRect(list().groupHeader(f.id));
  EXPECT_TRUE(drop(mime, QPoint(fHeader.center().x(), fHeader.top() + 2)));
  EXPECT_EQ(names(), (std::vector<QString>{"G", "F", "H"}));
  // Top-level row 0 is All Items, so G as the first folder is row 1.
  EXPECT_EQ(text(topLevel(1)), QStringLiteral("G"));

  // After closing the window and relaunching, a fresh load must still give G, F, H and all four
  // items.
  closeWindow();
  relaunch();
  controller().load();
  EXPECT_EQ(names(), (std::vector<QString>{"G", "F", "H"}));
  EXPECT_EQ(controller().items().size(), 4u);  // items untouched
}

}  // namespace
}  // namespace vidlark::library
