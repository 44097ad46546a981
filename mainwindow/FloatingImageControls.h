#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QFrame;
class QLabel;
class QSlider;

namespace vidlark {
class OverlayController;
namespace library {
class OverlayLibraryController;
}
}  // namespace vidlark

namespace vidlark::mainwindow {

struct ContentViewSettings;
struct ContentViewState;
class ToolbarButton;

// The content of the "Floating Image" group: the size slider with its percent label, blow-up and restore, the
// quick border colour, the border, show and Fancy Mode switches, the controller's last error and the notice shown
// while a video is selected. Every control follows the model; a value the model set is never written back. It works
// with the window's stored settings and view state, the floating-image controller and the library (for the
// selection), which the window hands it.
class FloatingImageControls final : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kMinimumWidthFraction = 0.15;
  static constexpr double kMaximumWidthFraction = 0.6;

  FloatingImageControls(ContentViewSettings& settings, ContentViewState& state, OverlayController& overlay,
                        const library::OverlayLibraryController& library, QWidget* parent = nullptr);
  ~FloatingImageControls() override;

  // The whole-number part of fraction x 100 and "%": 0.3299 reads "32%".
  static QString percentText(double fraction);

  QLabel& errorLabel() const { return *error_; }
  QLabel& noticeLabel() const { return *notice_; }
  QSlider& sizeSlider() const { return *slider_; }
  QLabel& percentLabel() const { return *percent_; }
  ToolbarButton& blowUpButton() const { return *blowUp_; }
  QAbstractButton& borderColorButton() const { return *borderColor_; }
  ToolbarButton& borderButton() const { return *border_; }
  ToolbarButton& showButton() const { return *show_; }
  ToolbarButton& fancyModeButton() const { return *fancy_; }
  // The Quick Border Color popover while it is open.
  QFrame* borderColorPopover() const { return popover_; }

  // The blow-up button's action: blows the image up to the largest fitting width, or restores the width it had.
  void toggleBlowUp();
  void openBorderColorPopover();

 private:
  void refresh();
  void closeBorderColorPopover();
  double sliderFraction(int value) const;
  int sliderValue(double fraction) const;

  ContentViewSettings& settings_;
  ContentViewState& state_;
  OverlayController& overlay_;
  const library::OverlayLibraryController& library_;
  QLabel* error_;
  QLabel* notice_;
  QSlider* slider_;
  QLabel* percent_;
  ToolbarButton* blowUp_;
  QAbstractButton* borderColor_;
  ToolbarButton* border_;
  ToolbarButton* show_;
  ToolbarButton* fancy_;
  QPointer<QFrame> popover_;
  // Set while the slider is moved to the model's value, so that the move is not taken for the user's.
  bool syncing_ = false;
};

}  // namespace vidlark::mainwindow
