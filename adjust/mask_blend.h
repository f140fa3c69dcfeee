#pragma once

#include "platform/picture.h"

namespace tonelift {

// The foreground where the mask is white, the background where it is black or
// where the mask does not reach, mixed in between. Rendered at the
// foreground's size; null when any of the three is null.
Picture blendThroughMask(const Picture& foreground, const Picture& background, const Picture& mask);

} // namespace tonelift
