#pragma once

#include "lowerthird/LowerThirdBarPreviewView.h"

namespace vidlark::mainwindow {

// What the preview hands to the bar view: the bar text it chose and the bar's stored look, as the bar view reads
// them.
using PreviewBarFields = lowerthird::LowerThirdBarPreviewView;

}  // namespace vidlark::mainwindow
