/*
 * Builds the approval notice: a warning symbol, a bold title over a smaller wrapped detail, and a
 * button that opens the system settings through the extension. Its visibility follows the
 * extension's awaiting-approval state, set once here and afterwards by the change signal.
 */
#include "mainwindow/ApprovalBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "mainwindow/ExtensionActivation.h"
#include "mainwindow/MainWindowTexts.h"
#include "platform/desktop/Symbols.h"

namespace vidlark::mainwindow {

ApprovalBanner::ApprovalBanner(ExtensionActivation& extension, QWidget* parent)
    : QWidget(parent), extension_(extension), button_(new QPushButton(MainWindowTexts::setUpCameraDevice(), this)) {
  setObjectName(QStringLiteral("approvalBanner"));
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(
      QStringLiteral("#approvalBanner { background-color: rgba(255, 204, 0, 38);"
                     " border: 1px solid rgba(255, 204, 0, 102); border-radius: 8px; }"));

  icon_ = new QLabel(this);
  icon_->setTextFormat(Qt::PlainText);
  // The symbol is rendered at the widget's pixel ratio and tagged with it, so it fills 20 by 20
  // logical units and stays sharp; at ratio 2 the image is 40 by 40 pixels.
  const qreal ratio = devicePixelRatioF();
  QPixmap symbol = QPixmap::fromImage(desktop::symbolImage(QStringLiteral("exclamationmark.triangle.fill"),
                                                           (QSizeF(20, 20) * ratio).toSize(), kSymbolYellow));
  symbol.setDevicePixelRatio(ratio);
  icon_->setPixmap(symbol);

  title_ = new QLabel(MainWindowTexts::approvalTitle(), this);
  title_->setTextFormat(Qt::PlainText);
  // The subheadline size (11 on a body of 13), bold.
  QFont subheadline = title_->font();
  subheadline.setPointSizeF(subheadline.pointSizeF() * kSubheadlineScale);
  subheadline.setBold(true);
  title_->setFont(subheadline);
  auto* title = title_;
  auto* detail = new QLabel(MainWindowTexts::approvalDetail(), this);
  detail->setTextFormat(Qt::PlainText);
  QFont caption = detail->font();
  // The detail caption is 0.85 of the default size, e.g. about 11 points on a 13-point body.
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
  row->addWidget(icon_);
  row->addLayout(lines, 1);
  row->addWidget(button_);

  connect(button_, &QPushButton::clicked, this, [this] { extension_.openSystemSettings(); });
  connect(&extension_, &ExtensionActivation::isAwaitingApprovalChanged, this, &QWidget::setVisible);
  // The initial state is read here because the signal reports only later changes.
  setVisible(extension_.isAwaitingApproval());
}

}  // namespace vidlark::mainwindow
