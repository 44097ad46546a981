#include "mainwindow/ApprovalBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "mainwindow/ExtensionActivation.h"
#include "mainwindow/MainWindowTexts.h"

namespace vidlark::mainwindow {

ApprovalBanner::ApprovalBanner(ExtensionActivation& extension, QWidget* parent)
    : QWidget(parent), extension_(extension), button_(new QPushButton(MainWindowTexts::setUpCameraDevice(), this)) {
  setObjectName(QStringLiteral("approvalBanner"));
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(
      QStringLiteral("#approvalBanner { background-color: rgba(255, 204, 0, 38);"
                     " border: 1px solid rgba(255, 204, 0, 102); border-radius: 8px; }"));

  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(20, 20));

  auto* title = new QLabel(MainWindowTexts::approvalTitle(), this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  auto* detail = new QLabel(MainWindowTexts::approvalDetail(), this);
  QFont caption = detail->font();
  caption.setPointSizeF(caption.pointSizeF() * 0.85);
  detail->setFont(caption);
  detail->setWordWrap(true);
  detail->setStyleSheet(QStringLiteral("color: palette(mid);"));

  auto* lines = new QVBoxLayout;
  lines->setSpacing(2);
  lines->addWidget(title);
  lines->addWidget(detail);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 10, 10, 10);
  row->addWidget(icon);
  row->addLayout(lines, 1);
  row->addWidget(button_);

  connect(button_, &QPushButton::clicked, this, [this] { extension_.openSystemSettings(); });
  connect(&extension_, &ExtensionActivation::isAwaitingApprovalChanged, this, &QWidget::setVisible);
  setVisible(extension_.isAwaitingApproval());
}

}  // namespace vidlark::mainwindow
