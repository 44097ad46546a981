#include "mainwindow/PreviewEffectImitation.h"

namespace vidlark::mainwindow {

std::unique_ptr<PreviewEffectImitation> makePreviewEffectImitation() {
  return std::make_unique<PassThroughPreviewEffectImitation>();
}

}  // namespace vidlark::mainwindow
