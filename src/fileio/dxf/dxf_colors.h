#pragma once
// DXF colour indexes (1-255) and RGB, both ways. 0 (by block) and 256 (by
// layer) are resolved by the reader before they get here.

#include "base/double_tuples.h"

// Fills rgb for an index 1-255; any other index leaves rgb as it was.
void OzmDxfColorIndexToRgb(int index, OzmDouble3& rgb);
// The nearest index: the seven primaries, the two greys 8 and 9 and black
// (250) when matched exactly, otherwise a grey step (250-255) or a hue of
// the wheel (10-249) with its brightness step.
int OzmDxfRgbToColorIndex(const OzmDouble3& rgb);
