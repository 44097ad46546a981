#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/HelpTopic.h"
#include "platform/settings/BoundSetting.h"

class QLineEdit;
class QListWidget;
class QScrollArea;

namespace vidlark {

class HelpMarkdownView;

// The Help window: a searchable sidebar of the help pages and the selected page beside it. The window's title is
// the page's title. The detail keeps showing the selected page while a search hides it from the sidebar. Like the
// other windows it takes the stored appearance (`standard`'s appearanceIsDark) and follows it.
class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMinimumWidth = 820;
  static constexpr int kMinimumHeight = 560;

  explicit HelpWindow(std::shared_ptr<settings::SettingsStore> standard = nullptr, QWidget* parent = nullptr);

  const std::optional<QString>& selectedTopicID() const { return selectedTopicID_; }
  void setSelectedTopicID(std::optional<QString> id);
  const QString& query() const { return query_; }
  void setQuery(const QString& query);

  const HelpTopic& selectedTopic() const { return HelpTopic::selected(selectedTopicID_); }
  std::vector<HelpTopic> filteredTopics() const { return HelpTopic::filtered(query_); }

  QLineEdit& searchField() const { return *search_; }
  QListWidget& sidebar() const { return *list_; }
  HelpMarkdownView& detail() const { return *detail_; }

 private:
  void refreshSidebar();
  void refreshDetail();
  void applyAppearance();

  settings::BoundSetting<bool> isDarkMode_;

  std::optional<QString> selectedTopicID_ = QStringLiteral("welcome");
  QString query_;
  QLineEdit* search_ = nullptr;
  QListWidget* list_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  HelpMarkdownView* detail_ = nullptr;
};

}  // namespace vidlark
