#pragma once

#include "adjust/setting_object.h"
#include "platform/picture.h"

#include <QRect>
#include <QSize>

// The adjustment chain on one region of a larger picture, for live frames of
// the zoomed view: the chain's values are worked out for the whole picture
// (the width that sharpening, softness and the tone map's neighbourhood
// follow), its steps run on the region and a margin around it, and the margin
// is cut off again. The region's pixels are the whole's own where the
// neighbourhoods are a few pixels wide; blurs wide enough to run on a reduced
// copy (the tone map's, a strong softness) come within a few levels, as that
// copy's grid follows the picture's size.

// Whether the chain of `settings` can run on a region: glow and vignette
// follow the whole picture's extent, so a record with either needs the whole.
bool chainRunsOnRegion(const SettingObject& settings);

// Pixels around a region the neighbourhood filters of `settings` read, for a
// whole picture of `whole` pixels.
int regionChainMargin(const SettingObject& settings, QSize whole);

// The chain's picture of `region` (pixels of `whole`, clipped to it) at the
// region's pixels. Null when the chain cannot run on a region, fails, or the
// region is empty.
Picture adjustedRegion(const Picture& whole, QRect region, const SettingObject& settings);
