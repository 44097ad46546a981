/*
 * Chooses EffectImitationLayer as the preview's effect imitation, behind its
 * PreviewEffectImitation interface.
 */
#include "mainwindow/PreviewEffectImitation.h"

#include "mainwindow/EffectImitationLayer.h"

namespace vidlark::mainwindow {

std::unique_ptr<PreviewEffectImitation> makePreviewEffectImitation() {
  return std::make_unique<EffectImitationLayer>();
}

}  // namespace vidlark::mainwindow
