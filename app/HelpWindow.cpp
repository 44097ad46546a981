/*
 * Builds the Help window as a splitter, with a search field and topic list on the left and a
 * scrolling, centred Markdown page on the right, all driven by two pieces of state: the query and
 * the selected topic ID. Typing feeds setQuery, which rebuilds only the sidebar. A list selection
 * feeds setSelectedTopicID, which rebuilds the sidebar and the page. The sidebar is rebuilt with
 * its signals blocked, so rebuilding never changes the selection. The bound dark-mode setting
 * reapplies the colour scheme and re-tints the sidebar icons whenever it changes.
 */
#include "app/HelpWindow.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

#include "app/HelpMarkdownView.h"
#include "mainwindow/ColorScheme.h"
#include "platform/desktop/Symbols.h"
#include "settings/SharedSettingsKey.h"

namespace vidlark {
namespace {

// The sidebar stays between 200 and 280 pixels wide however the splitter is dragged; 220 is only
// its starting width.
constexpr int kSidebarMinimumWidth = 200;
constexpr int kSidebarIdealWidth = 220;
constexpr int kSidebarMaximumWidth = 280;
// The page text is capped at 640 pixels so lines stay readable in a wide window, and is inset 32
// on every side.
constexpr int kPageMaximumWidth = 640;
constexpr int kPagePadding = 32;

}  // namespace

HelpWindow::HelpWindow(std::shared_ptr<settings::SettingsStore> standard, QWidget* parent)
    : QWidget(parent, Qt::Window), isDarkMode_(std::move(standard), StandardDefaultsKey::appearanceIsDark, false) {
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* split = new QSplitter(Qt::Horizontal, this);
  // Neither pane can be dragged down to nothing, so the sidebar's 200-pixel minimum holds.
  split->setChildrenCollapsible(false);
  layout->addWidget(split);

  auto* sidebar = new QWidget(split);
  sidebar->setMinimumWidth(kSidebarMinimumWidth);
  sidebar->setMaximumWidth(kSidebarMaximumWidth);
  auto* sidebarColumn = new QVBoxLayout(sidebar);
  sidebarColumn->setContentsMargins(8, 8, 8, 8);
  search_ = new QLineEdit(sidebar);
  search_->setPlaceholderText(QStringLiteral("Search Help"));
  search_->setClearButtonEnabled(true);
  sidebarColumn->addWidget(search_);
  list_ = new QListWidget(sidebar);
  list_->setFrameShape(QFrame::NoFrame);
  // With single selection, selectedItems holds at most one item, which the selection handler below
  // relies on when it takes the front.
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setIconSize(QSize(16, 16));
  sidebarColumn->addWidget(list_);

  scroll_ = new QScrollArea(split);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  // With the bar always shown, the viewport width does not change between short and long pages, so
  // text does not reflow on switching.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* page = new QWidget(scroll_);
  // Equal stretches on both sides of the capped view take any width beyond 640. With 1000 pixels
  // inside the padding, the view gets 640 and each side 180.
  auto* centring = new QHBoxLayout(page);
  centring->setContentsMargins(kPagePadding, kPagePadding, kPagePadding, kPagePadding);
  centring->addStretch(1);
  detail_ = new HelpMarkdownView(page);
  detail_->setMaximumWidth(kPageMaximumWidth);
  detail_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  centring->addWidget(detail_, 100);
  centring->addStretch(1);
  scroll_->setWidget(page);

  split->addWidget(sidebar);
  split->addWidget(scroll_);
  split->setStretchFactor(0, 0);
  split->setStretchFactor(1, 1);
  // The initial sizes assume a 900-pixel window: 220 for the sidebar and 680 for the page.
  split->setSizes({kSidebarIdealWidth, 900 - kSidebarIdealWidth});

  // setQuery's equality check stops this connection from looping when setQuery writes the field
  // itself.
  connect(search_, &QLineEdit::textChanged, this, &HelpWindow::setQuery);
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
    const QList<QListWidgetItem*> chosen = list_->selectedItems();
    // An empty selection becomes nullopt; otherwise the topic ID stored under UserRole by
    // refreshSidebar is passed on.
    setSelectedTopicID(chosen.isEmpty() ? std::nullopt
                                        : std::optional<QString>(chosen.front()->data(Qt::UserRole).toString()));
  });
  // applyAppearance also builds the sidebar for the first time, so it must run after list_ exists.
  applyAppearance();
  connect(&isDarkMode_.notifier(), &settings::BoundSettingNotifier::changed, this, &HelpWindow::applyAppearance);
  // Shows the initially selected topic and sets the window title before the window is first shown.
  refreshDetail();
}

void HelpWindow::applyAppearance() {
  mainwindow::applyColorScheme(*this, isDarkMode_.value());
  // The sidebar's symbols are tinted with the text colour of the appearance.
  refreshSidebar();
}

void HelpWindow::setSelectedTopicID(std::optional<QString> id) {
  // Re-selecting the current topic does nothing, so the page keeps its scroll position.
  if (id == selectedTopicID_) {
    return;
  }
  selectedTopicID_ = std::move(id);
  // The sidebar is rebuilt so that a selection set from code is also highlighted in the list.
  refreshSidebar();
  refreshDetail();
}

void HelpWindow::setQuery(const QString& query) {
  if (query == query_) {
    return;
  }
  query_ = query;
  // When called from the field's own textChanged, the text already matches and nothing is written.
  // When called from code, setText emits textChanged, and the nested setQuery returns at once
  // because query_ already equals the text.
  if (search_->text() != query_) {
    search_->setText(query_);
  }
  // Searching never changes the selection.
  refreshSidebar();
}

void HelpWindow::refreshSidebar() {
  // Without the blocker, clear() would emit itemSelectionChanged with nothing selected and reset
  // the selection to nullopt mid-rebuild.
  const QSignalBlocker quiet(list_);
  list_->clear();
  // The tint is read after applyColorScheme has set the palette, so icons match the current
  // appearance.
  const QColor tint = palette().color(QPalette::WindowText);
  for (const HelpTopic& topic : filteredTopics()) {
    auto* item = new QListWidgetItem(desktop::symbolIcon(topic.systemImage, tint), topic.title, list_);
    item->setData(Qt::UserRole, topic.id);
    // A selected topic hidden by the search gets no item, but selectedTopicID_ and the page stay
    // as they are.
    if (selectedTopicID_ == topic.id) {
      item->setSelected(true);
      list_->setCurrentItem(item);
    }
  }
}

void HelpWindow::refreshDetail() {
  const HelpTopic& topic = selectedTopic();
  // The body is only reset, and the scroll only returned to the top, when the page actually
  // changes.
  if (detail_->markdown() != topic.body) {
    detail_->setMarkdown(topic.body);
    scroll_->verticalScrollBar()->setValue(0);
  }
  setWindowTitle(topic.title);
}

}  // namespace vidlark
