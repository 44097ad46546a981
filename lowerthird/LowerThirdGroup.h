#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "lowerthird/ColorSwatch.h"
#include "lowerthird/LowerThirdPresetsSheet.h"
#include "platform/desktop/EmojiPalette.h"
#include "platform/settings/BoundSetting.h"
#include "settings/LowerThirdTextAlignment.h"
#include "settings/SharedSettings.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;
class QToolButton;

namespace vidlark::lowerthird {

// The main window's settings and view state that the Lower Third Bar group reads and writes, by reference: the
// window owns them.
struct LowerThirdGroupRecord {
  settings::BoundSetting<bool>& lowerThirdEnabled;
  settings::BoundSetting<QString>& lowerThirdText;
  settings::BoundSetting<QString>& lowerThirdBarColorHex;
  settings::BoundSetting<QString>& lowerThirdTextColorHex;
  settings::BoundSetting<double>& lowerThirdBarOpacity;
  settings::BoundSetting<QString>& lowerThirdTextAlignmentRaw;
  settings::BoundSetting<bool>& weatherEnabled;
  settings::BoundSetting<bool>& nowPlayingEnabled;
  settings::BoundSetting<bool>& rssFeedEnabled;
  bool& showQuickColors;
  bool& showQuickTextColors;
  bool& showManagePresets;
  bool& lowerThirdTextFieldFocused;
  QStringList& lowerThirdPresets;
};

// The quick lower-third controls of the main window, for running the bar during a show: the show switch, bar and
// text colours from seven swatches, alignment, transparency, the typed text with an emoji grid, "Text Override"
// (live-data modes can only be switched off here), the presets menu and sheet, and the button that opens the
// Lower Third Design window. Every change is stored at once; the presets list is stored whole on each change.
class LowerThirdGroup : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kMaximumTransparency = 0.9;
  static constexpr int kTransparencySteps = 1000;
  // The widest a preset's entry in the presets menu is drawn, in pixels; longer texts end in an ellipsis.
  static constexpr int kPresetEntryWidth = 320;

  // `suite` stores the presets list; `openDesignWindow` opens the "Lower Third Design" window.
  LowerThirdGroup(LowerThirdGroupRecord record, SharedSettings suite, std::function<void()> openDesignWindow,
                  QWidget* parent = nullptr);
  ~LowerThirdGroup() override;

  // "Text Override": switches weather, now playing and RSS off, in that order (the video-title mode stays).
  void textOverride();
  void applyPreset(const QString& preset);
  void saveCurrentTextAsPreset();
  // The change handler of the presets list: replaces and stores it when it differs.
  void setPresets(const QStringList& presets);
  void showPresetsSheet();
  void showQuickColors(bool forText);
  // Focuses the text field, then opens the emoji grid; a pick is typed at the cursor.
  void openEmojiPalette();

  // The text field's placeholder for the current modes.
  QString textPlaceholder() const;
  // The transparency label: (1 - opacity) x 100 truncated, and "%".
  static QString transparencyLabelText(double opacity);

  // The controls, for the window's tests.
  QCheckBox* showToggle() const { return showToggle_; }
  QToolButton* barColorButton() const { return barColorButton_; }
  QToolButton* textColorButton() const { return textColorButton_; }
  QAbstractButton* alignmentButton(LowerThirdTextAlignment alignment) const;
  QToolButton* designButton() const { return designButton_; }
  QWidget* transparencyRow() const { return transparencyRow_; }
  QSlider* transparencySlider() const { return transparencySlider_; }
  QLabel* transparencyLabel() const { return transparencyLabel_; }
  QLineEdit* textField() const { return textField_; }
  QToolButton* emojiButton() const { return emojiButton_; }
  QPushButton* overrideButton() const { return overrideButton_; }
  QToolButton* presetsButton() const { return presetsButton_; }
  // The presets menu as it would open now.
  QMenu* presetsMenu();
  QuickColorPopover* colorPopover() const { return popover_; }
  desktop::EmojiPalette* emojiPalette() const { return emojiPalette_; }
  LowerThirdPresetsSheet* presetsSheet() const { return sheet_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildQuickRow();
  void buildTransparencyRow();
  void buildTextRow();
  void connectRecord();
  void refresh();
  void rebuildPresetsMenu();

  LowerThirdGroupRecord record_;
  SharedSettings suite_;
  std::function<void()> openDesignWindow_;

  QCheckBox* showToggle_ = nullptr;
  QToolButton* barColorButton_ = nullptr;
  QToolButton* textColorButton_ = nullptr;
  QList<QAbstractButton*> alignmentButtons_;
  QToolButton* designButton_ = nullptr;
  QWidget* transparencyRow_ = nullptr;
  QSlider* transparencySlider_ = nullptr;
  QLabel* transparencyLabel_ = nullptr;
  QLineEdit* textField_ = nullptr;
  QToolButton* emojiButton_ = nullptr;
  QPushButton* overrideButton_ = nullptr;
  QToolButton* presetsButton_ = nullptr;
  QMenu* presetsMenu_ = nullptr;
  QPointer<QuickColorPopover> popover_;
  QPointer<desktop::EmojiPalette> emojiPalette_;
  QPointer<LowerThirdPresetsSheet> sheet_;
};

}  // namespace vidlark::lowerthird
