#pragma once

// Test-only copy of the adjustment chain as it was before it was made faster,
// kept step by step as the reference the faster chain must match byte for byte.
// Do not change it to follow the chain.

// The two steps of the adjustment chain that work on the rendered bitmap
// after the per-colour operations: glow and vignette.

#include "platform/picture.h"

#include <QPointF>

namespace chain_reference {

// The picture with its light parts glowing: pixels of lightness 0.7 and more
// are brightened by the amount (the more, the lighter they are), blurred in
// proportion to the picture's width, and laid over it. An amount of 0 or less
// gives the picture itself; null for a null picture.
Picture withGlow(const Picture& picture, float amount);

// The picture darkened (intensity above 0) or lightened (below 0) towards its
// edges, outside a circle of the radius around the centre, in points.
Picture withVignette(const Picture& picture, QPointF center, float radius, float intensity);

} // namespace chain_reference
