/*
 * Builds the main window's lower-third controls as one widget that reads and writes the settings
 * the record refers to. The constructor builds three rows into one vertical stack, binds the show
 * switch and text field, and connects six settings' change notifiers to refresh, which sets every
 * control from the record. Controls write the record, and its notifications bring the view back in
 * line. The rows must exist before connectRecord and refresh reach their widgets. Presets live in
 * the record's list and reach the suite only through setPresets; the popover, emoji grid and sheet
 * are held by guarded pointers, so a closed one reads as null.
 */
#include "lowerthird/LowerThirdGroup.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "lowerthird/ColorSwatch.h"
#include "lowerthird/LowerThirdPresets.h"
#include "lowerthird/LowerThirdPresetsSheet.h"
#include "lowerthird/LowerThirdStyle.h"
#include "lowerthird/LowerThirdTexts.h"
#include "lowerthird/SettingBindings.h"
#include "platform/desktop/EmojiPalette.h"
#include "platform/desktop/Symbols.h"
#include "platform/text/TextLine.h"
#include "settings/TextLimits.h"

namespace vidlark::lowerthird {

namespace {

using settings::BoundSettingNotifier;
using style::text;

// Side of each alignment button's square; the 16-point glyph is centred in it, (22 - 16) / 2 = 3
// points from each edge.
constexpr int kIconFace = 22;
// Fixed width of the presets button, whose menu arrow is hidden by a style sheet.
constexpr int kMenuButtonWidth = 28;
// Fixed width of the percent label, so the slider keeps its length as the digits change.
constexpr int kTransparencyLabelWidth = 40;
// (1 - opacity) x 100 lands a hair below a whole number for opacities such as 0.9; the label must not drop a
// percent for that.
constexpr double kPercentEpsilon = 1e-6;

// One alignment button: the symbol on a 22-point face, tinted and outlined while its case is stored.
class AlignmentButton : public QAbstractButton {
 public:
  // Keeps the case's raw string, which refresh compares with the stored alignment to check this
  // button; the tooltip upper-cases only its first letter.
  AlignmentButton(LowerThirdTextAlignment alignment, QWidget* parent) : QAbstractButton(parent) {
    const std::string_view raw = rawValue(alignment);
    raw_ = QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
    // Any case other than leading and trailing gets the centre symbol.
    const char* symbol = alignment == LowerThirdTextAlignment::leading    ? "text.alignleft"
                         : alignment == LowerThirdTextAlignment::trailing ? "text.alignright"
                                                                          : "text.aligncenter";
    symbol_ = QString::fromLatin1(symbol);
    setToolTip(style::text(texts::kAlignPrefix) + raw_.left(1).toUpper() + raw_.mid(1));
    setFixedSize(kIconFace, kIconFace);
    setCheckable(true);
  }

  const QString& raw() const { return raw_; }

 protected:
  // A checked button gets a 25%-alpha highlight fill and a 1.5-pixel outline inset by half its
  // stroke, 0.75, so the stroke stays inside the rect.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    if (isChecked()) {
      QColor fill = accent;
      fill.setAlphaF(0.25f);
      QPainterPath shape;
      shape.addRoundedRect(QRectF(rect()), 5, 5);
      painter.fillPath(shape, fill);
      QPainterPath edge;
      edge.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 4.25, 4.25);
      painter.strokePath(edge, QPen(accent, 1.5));
    }
    const QColor primary = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    const int side = 16;
    // The glyph is rendered in device pixels (16 x 2 = 32 on a 2x screen) and tagged with the
    // ratio, so it draws at 16 logical points.
    const qreal ratio = devicePixelRatioF();
    QImage glyph = desktop::symbolImage(symbol_, QSize(side, side) * ratio, primary);
    glyph.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF((width() - side) / 2.0, (height() - side) / 2.0), glyph);
  }

 private:
  QString raw_;
  QString symbol_;
};

// The parent must not be null: its palette tints the icon.
QToolButton* symbolButton(const QString& symbol, std::string_view help, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(desktop::symbolIcon(symbol, parent->palette().color(QPalette::WindowText)));
  button->setToolTip(text(help));
  return button;
}

// A preset's menu entry: one line cut short at the end, control characters shown as spaces (a tab would start the
// shortcut column) and "&" shown as itself rather than as a mnemonic marker.
QString menuTitle(const QString& verbatim, const QFontMetrics& metrics) {
  const QString line =
      metrics.elidedText(text::TextLine::displayText(verbatim), Qt::ElideRight, LowerThirdGroup::kPresetEntryWidth);
  // Doubling runs after eliding, so the extra "&" characters do not count toward the width.
  return QString(line).replace(u'&', QStringLiteral("&&"));
}

}  // namespace

// The stack comes first because each build step reaches it through layout(); refresh at the end
// sets every control from the record before the first paint.
LowerThirdGroup::LowerThirdGroup(LowerThirdGroupRecord record, SharedSettings suite,
                                 std::function<void()> openDesignWindow, QWidget* parent)
    : QWidget(parent), record_(record), suite_(std::move(suite)), openDesignWindow_(std::move(openDesignWindow)) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(8);
  buildQuickRow();
  buildTransparencyRow();
  buildTextRow();
  connectRecord();
  refresh();
}

LowerThirdGroup::~LowerThirdGroup() = default;

void LowerThirdGroup::buildQuickRow() {
  auto* row = new QHBoxLayout();
  showToggle_ = new QCheckBox(text(texts::kShowBar), this);
  row->addWidget(showToggle_);
  row->addStretch(1);

  barColorButton_ = new QToolButton(this);
  barColorButton_->setIcon(colorWheelIcon(palette().color(QPalette::WindowText)));
  barColorButton_->setToolTip(text(texts::kQuickBarColor));
  // Both colour buttons share one popover path; the flag picks which colour is edited and which
  // button anchors it.
  connect(barColorButton_, &QToolButton::clicked, this, [this] { showQuickColors(false); });
  row->addWidget(barColorButton_);

  textColorButton_ = symbolButton(QStringLiteral("textformat"), texts::kQuickTextColor, this);
  connect(textColorButton_, &QToolButton::clicked, this, [this] { showQuickColors(true); });
  row->addWidget(textColorButton_);

  auto* alignments = new QHBoxLayout();
  alignments->setSpacing(2);
  for (LowerThirdTextAlignment alignment : allLowerThirdTextAlignments) {
    auto* button = new AlignmentButton(alignment, this);
    // The raw string is captured by value; the click writes the setting, whose notifier calls
    // refresh to recheck the buttons.
    connect(button, &QAbstractButton::clicked, this,
            [this, raw = button->raw()] { record_.lowerThirdTextAlignmentRaw = raw; });
    alignmentButtons_.append(button);
    alignments->addWidget(button);
  }
  row->addLayout(alignments);

  designButton_ = symbolButton(QStringLiteral("gearshape"), texts::kDesignButtonHelp, this);
  // The callback may be empty, and the click then does nothing.
  connect(designButton_, &QToolButton::clicked, this, [this] {
    if (openDesignWindow_) {
      openDesignWindow_();
    }
  });
  row->addWidget(designButton_);
  // The cast relies on layout() being the QVBoxLayout set in the constructor.
  static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

void LowerThirdGroup::buildTransparencyRow() {
  // A widget rather than a bare layout, so refresh can disable label, slider and percent at once.
  transparencyRow_ = new QWidget(this);
  auto* row = new QHBoxLayout(transparencyRow_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(new QLabel(text(texts::kTransparency), transparencyRow_));
  transparencySlider_ = new QSlider(Qt::Horizontal, transparencyRow_);
  // Slider positions are transparency in thousandths: 0.9 x 1000 gives a range of 0 to 900.
  transparencySlider_->setRange(0, static_cast<int>(kMaximumTransparency * kTransparencySteps));
  row->addWidget(transparencySlider_, 1);
  transparencyLabel_ = new QLabel(transparencyRow_);
  // A fixed-pitch font at the label's own size keeps the digits at one width.
  QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  digits.setPointSizeF(transparencyLabel_->font().pointSizeF());
  transparencyLabel_->setFont(digits);
  QPalette secondary = transparencyLabel_->palette();
  secondary.setColor(QPalette::WindowText, style::secondary(secondary));
  transparencyLabel_->setPalette(secondary);
  transparencyLabel_->setFixedWidth(kTransparencyLabelWidth);
  transparencyLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(transparencyLabel_);
  transparencyRow_->setToolTip(text(texts::kTransparencyHelp));
  // Slider value 250 stores opacity 1 - 250 / 1000 = 0.75.
  connect(transparencySlider_, &QSlider::valueChanged, this,
          [this](int value) { record_.lowerThirdBarOpacity = 1.0 - static_cast<double>(value) / kTransparencySteps; });
  layout()->addWidget(transparencyRow_);
}

void LowerThirdGroup::buildTextRow() {
  auto* row = new QHBoxLayout();
  textField_ = new QLineEdit(this);
  // Caps typed length; connectRecord cuts a longer stored text to the same limit before binding.
  textField_->setMaxLength(TextLimits::typedText);
  // The group watches the field's focus in eventFilter.
  textField_->installEventFilter(this);
  row->addWidget(textField_, 1);
  emojiButton_ = symbolButton(QStringLiteral("face.smiling"), texts::kInsertEmoji, this);
  connect(emojiButton_, &QToolButton::clicked, this, &LowerThirdGroup::openEmojiPalette);
  row->addWidget(emojiButton_);

  overrideButton_ = new QPushButton(text(texts::kTextOverride), this);
  overrideButton_->setToolTip(text(texts::kTextOverrideHelp));
  connect(overrideButton_, &QPushButton::clicked, this, &LowerThirdGroup::textOverride);
  row->addWidget(overrideButton_);

  presetsButton_ = symbolButton(QStringLiteral("list.bullet.rectangle"), texts::kPresetsHelp, this);
  presetsButton_->setPopupMode(QToolButton::InstantPopup);
  presetsButton_->setFixedWidth(kMenuButtonWidth);
  presetsButton_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
  presetsMenu_ = new QMenu(presetsButton_);
  presetsButton_->setMenu(presetsMenu_);
  // Rebuilt on each opening, so the menu shows the current list and save state.
  connect(presetsMenu_, &QMenu::aboutToShow, this, &LowerThirdGroup::rebuildPresetsMenu);
  row->addWidget(presetsButton_);
  static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

void LowerThirdGroup::connectRecord() {
  bindToggle(showToggle_, record_.lowerThirdEnabled);
  // A longer stored text would be cut silently by the field at the first edit: it is cut once, here, and stored.
  if (auto cut = cutLongTypedText(record_.lowerThirdText.value())) {
    record_.lowerThirdText = *cut;
  }
  bindField(textField_, record_.lowerThirdText);
  // Only these six settings call refresh; changes to the text or the colours do not.
  for (BoundSettingNotifier* notifier :
       {&record_.lowerThirdEnabled.notifier(), &record_.lowerThirdBarOpacity.notifier(),
        &record_.lowerThirdTextAlignmentRaw.notifier(), &record_.weatherEnabled.notifier(),
        &record_.nowPlayingEnabled.notifier(), &record_.rssFeedEnabled.notifier()}) {
    connect(notifier, &BoundSettingNotifier::changed, this, &LowerThirdGroup::refresh);
  }
}

void LowerThirdGroup::refresh() {
  const bool enabled = record_.lowerThirdEnabled;
  // Any live-data mode disables typing and emoji and swaps the presets button for Text Override.
  const bool anyMode = record_.weatherEnabled || record_.nowPlayingEnabled || record_.rssFeedEnabled;

  for (QAbstractButton* button : alignmentButtons_) {
    button->setChecked(static_cast<AlignmentButton*>(button)->raw() == record_.lowerThirdTextAlignmentRaw.value());
  }

  transparencyRow_->setEnabled(enabled);
  {
    // Without the blocker, setting the slider would fire valueChanged and write back an opacity
    // rounded to a slider step.
    const QSignalBlocker quiet(transparencySlider_);
    const double opacity = record_.lowerThirdBarOpacity;
    // Opacity 0.05 gives transparency 0.95, clamped to 0.9, slider 900; a NaN or infinite opacity
    // shows 0.
    const double transparency = std::isfinite(opacity) ? std::clamp(1.0 - opacity, 0.0, kMaximumTransparency) : 0;
    // Rounding rather than truncating keeps a product such as 899.9999 at 900.
    transparencySlider_->setValue(static_cast<int>(std::lround(transparency * kTransparencySteps)));
  }
  // The label reads the stored opacity, not the slider, so opacity 0.05 shows 95% while the slider
  // stops at 900.
  transparencyLabel_->setText(transparencyLabelText(record_.lowerThirdBarOpacity));

  textField_->setPlaceholderText(textPlaceholder());
  textField_->setEnabled(enabled && !anyMode);
  emojiButton_->setEnabled(enabled && !anyMode);
  overrideButton_->setVisible(anyMode);
  presetsButton_->setVisible(!anyMode);
}

// Linear search by raw string; null when no button matches.
QAbstractButton* LowerThirdGroup::alignmentButton(LowerThirdTextAlignment alignment) const {
  for (QAbstractButton* button : alignmentButtons_) {
    const std::string_view raw = rawValue(alignment);
    if (static_cast<AlignmentButton*>(button)->raw() == QLatin1String(raw.data(), static_cast<qsizetype>(raw.size()))) {
      return button;
    }
  }
  return nullptr;
}

// With several modes on, RSS comes before now playing, which comes before weather.
QString LowerThirdGroup::textPlaceholder() const {
  if (record_.rssFeedEnabled) {
    return text(texts::kPlaceholderFeedMode);
  }
  if (record_.nowPlayingEnabled) {
    return text(texts::kPlaceholderNowPlayingMode);
  }
  if (record_.weatherEnabled) {
    return text(texts::kPlaceholderWeatherMode);
  }
  return text(texts::kPlaceholderTyped);
}

QString LowerThirdGroup::transparencyLabelText(double opacity) {
  double percent = (1.0 - opacity) * 100;
  if (!std::isfinite(percent)) {
    percent = 0;
  }
  // Opacity 0.9 gives 9.999999999999998, nudged to 10.000001 and shown as 10%; a negative percent
  // (opacity above 1) is nudged downward so truncation toward zero still keeps its whole number.
  percent += percent >= 0 ? kPercentEpsilon : -kPercentEpsilon;
  // Truncation toward zero: 12.7 shows 12%.
  return QString::number(static_cast<long long>(std::trunc(percent))) + u'%';
}

bool LowerThirdGroup::eventFilter(QObject* watched, QEvent* event) {
  // The window's focus state follows the field.
  if (watched == textField_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    record_.lowerThirdTextFieldFocused = event->type() == QEvent::FocusIn;
  }
  // Events always go on to the base filter, so the field still gets its focus events.
  return QWidget::eventFilter(watched, event);
}

void LowerThirdGroup::textOverride() {
  record_.weatherEnabled = false;
  record_.nowPlayingEnabled = false;
  record_.rssFeedEnabled = false;
}

// Weather and now playing go off while RSS stays as it is; a preset longer than the typed-text
// limit is cut to it.
void LowerThirdGroup::applyPreset(const QString& preset) {
  record_.weatherEnabled = false;
  record_.nowPlayingEnabled = false;
  record_.lowerThirdText = cutToLimit(preset, TextLimits::typedText);
}

void LowerThirdGroup::saveCurrentTextAsPreset() {
  // Edits a copy, so the record changes only through setPresets and only when saveUnique added the
  // text.
  QStringList list = record_.lowerThirdPresets;
  if (presets::saveUnique(list, record_.lowerThirdText)) {
    setPresets(list);
  }
}

void LowerThirdGroup::setPresets(const QStringList& list) {
  // An equal list writes to neither the record nor the suite.
  if (list == record_.lowerThirdPresets) {
    return;
  }
  record_.lowerThirdPresets = list;
  suite_.setLowerThirdPresets(list);
}

// Rebuilt first, so a caller sees the entries a user would see on opening.
QMenu* LowerThirdGroup::presetsMenu() {
  rebuildPresetsMenu();
  return presetsMenu_;
}

void LowerThirdGroup::rebuildPresetsMenu() {
  // Clearing deletes the previous opening's actions, and with them their connections.
  presetsMenu_->clear();
  const QStringList list = record_.lowerThirdPresets;
  if (list.isEmpty()) {
    presetsMenu_->addAction(text(texts::kNoPresetsYet))->setEnabled(false);
  } else {
    for (const QString& preset : list) {
      // Each entry captures its preset text by value, not its row.
      connect(presetsMenu_->addAction(menuTitle(preset, presetsMenu_->fontMetrics())), &QAction::triggered, this,
              [this, preset] { applyPreset(preset); });
    }
    presetsMenu_->addSeparator();
  }
  QAction* save = presetsMenu_->addAction(text(texts::kSaveCurrentTextAsPreset));
  // Save is offered only when the text has more than white space.
  save->setEnabled(!record_.lowerThirdText.value().trimmed().isEmpty());
  connect(save, &QAction::triggered, this, &LowerThirdGroup::saveCurrentTextAsPreset);
  connect(presetsMenu_->addAction(text(texts::kManagePresets)), &QAction::triggered, this,
          &LowerThirdGroup::showPresetsSheet);
}

void LowerThirdGroup::showPresetsSheet() {
  // The flag is set even when the sheet is already open and only raised.
  record_.showManagePresets = true;
  if (sheet_) {
    sheet_->raise();
    return;
  }
  // The sheet reads the list through the first callback and writes through setPresets, so it and
  // the menu share one list and one store path.
  auto* sheet = new LowerThirdPresetsSheet([this] { return record_.lowerThirdPresets; },
                                           [this](const QStringList& list) { setPresets(list); }, window());
  // The sheet is freed on close, and the guarded sheet_ then reads null, so the next call builds a
  // new one.
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  // Any way the sheet goes counts as dismissed.
  connect(sheet, &QDialog::finished, this, [this] { record_.showManagePresets = false; });
  sheet_ = sheet;
  sheet->open();
}

void LowerThirdGroup::showQuickColors(bool forText) {
  // The lambdas below capture these window-owned targets by reference, not the record.
  bool& flag = forText ? record_.showQuickTextColors : record_.showQuickColors;
  settings::BoundSetting<QString>& colour = forText ? record_.lowerThirdTextColorHex : record_.lowerThirdBarColorHex;
  // Whichever colour's popover is open closes first, so at most one shows.
  if (popover_) {
    popover_->close();
  }
  flag = true;
  auto* popover = new QuickColorPopover([&colour](const QString& hex) { colour = hex; }, this);
  popover->setAttribute(Qt::WA_DeleteOnClose);
  // A pick or a click outside closes it; either leaves the flag false.
  connect(popover, &QuickColorPopover::closed, this, [&flag] { flag = false; });
  popover_ = popover;
  // Anchored below the button that asked for it.
  popover->popupBelow(forText ? textColorButton_ : barColorButton_);
}

void LowerThirdGroup::openEmojiPalette() {
  // Set before setFocus, so the window sees the field as focused before the FocusIn event arrives.
  record_.lowerThirdTextFieldFocused = true;
  textField_->setFocus(Qt::OtherFocusReason);
  // Opened once the focus has moved, so the pick goes to the field.
  QTimer::singleShot(0, this, [this] {
    // One grid at a time: an open one closes before a new one is made.
    if (emojiPalette_) {
      emojiPalette_->close();
    }
    auto* palette = new desktop::EmojiPalette(this);
    connect(palette, &desktop::EmojiPalette::picked, this, [this](const QString& emoji) {
      // A pick is dropped while the field is disabled, as it is with the bar off or a mode on.
      if (!textField_->isEnabled()) {
        return;
      }
      textField_->insert(emoji);
      // The field's whole text, with the emoji at the cursor, is written to the setting, then
      // focus goes back to the field so typing continues.
      record_.lowerThirdText = textField_->text();
      textField_->setFocus(Qt::OtherFocusReason);
    });
    emojiPalette_ = palette;
    // Opens at the emoji button's lower-left corner, in screen coordinates.
    palette->popup(emojiButton_->mapToGlobal(QPoint(0, emojiButton_->height())));
  });
}

}  // namespace vidlark::lowerthird
