#pragma once

#include <QImage>

// The brush stamps compiled in under ":/Brushes/": one per whole percentage of
// hardness, "Brush_hardness_0" to "Brush_hardness_100". White pictures whose
// alpha is the brush's coverage.

// The stamp number for a hardness: hardness x 100 in single precision, halves
// rounded away from zero (0.375 gives 38). -1 when the value is not a number.
int brushStampPercentage(float hardness);

// The stamp picture for a whole percentage, or a null image when there is none.
QImage loadBrushStamp(int percentage);

// The stamp for a hardness; "Brush_hardness_100" stands in for a missing one.
QImage brushStampForHardness(float hardness);
