/*
 * Converts between colour indexes and RGB by rule, with a table only for the nine fixed colours.
 * Indexes from 10 to 249 are read as digits: the tens give the hue, the units the brightness, and
 * an odd index is the pale form of the even one before it. The way back tries exact matches, then
 * near greys, then takes hue, brightness and paleness from the sorted components, so its steps
 * must agree with the forward formula.
 */
#include "fileio/dxf/dxf_colors.h"

namespace {
// Row i holds index i + 1, in both directions.
const double kPrimaries[9][3] = {
    {1, 0, 0},
    {1, 1, 0},
    {0, 1, 0},
    {0, 1, 1},
    {0, 0, 1},
    {1, 0, 1},
    {1, 1, 1},
    {0.502, 0.502, 0.502},
    {0.753, 0.753, 0.753},
};
// The hue wheel: each block of 80 indexes runs one component from 4 down,
// another up to 4, the third at 0.
const int kHigh[8] = {4, 4, 4, 4, 4, 3, 2, 1};
const int kUp[8] = {0, 1, 2, 3, 4, 4, 4, 4};

double Brightness(int index)
{
    switch (index % 10)
    {
    case 0:
    case 1:
        return 1.0;
    case 2:
    case 3:
        return 0.65;
    case 4:
    case 5:
        return 0.5;
    case 6:
    case 7:
        return 0.3;
    default:
        return 0.15;
    }
}
}  // namespace

void OzmDxfColorIndexToRgb(int index, OzmDouble3& rgb)
{
    if (index < 1 || index > 255) return;
    if (index <= 9)
    {
        rgb = OzmDouble3(kPrimaries[index - 1][0], kPrimaries[index - 1][1], kPrimaries[index - 1][2]);
        return;
    }
    if (index >= 250)
    {
        const double grey = (index % 10) * 0.134 + 0.33;
        rgb = OzmDouble3(grey, grey, grey);
        return;
    }
    // Each third of the wheel gives the components other roles: index 30 has base 10 and k 2, so v
    // is 4, 2, 0 and the colour 1, 0.5, 0.
    const int base = index < 90 ? 10 : index < 170 ? 90 : 170;
    const int k = (index - base) / 10;
    int v[3];
    if (base == 10)
        v[0] = kHigh[k], v[1] = kUp[k], v[2] = 0;
    else if (base == 90)
        v[0] = 0, v[1] = kHigh[k], v[2] = kUp[k];
    else
        v[0] = kUp[k], v[1] = 0, v[2] = kHigh[k];
    const bool odd = index % 2 == 1;
    const double brightness = Brightness(index);
    double c[3];
    // An odd index moves each component halfway to white before dimming: 31 gives 1, 0.75, 0.5.
    for (int i = 0; i < 3; ++i) c[i] = (v[i] * 0.25 + (odd ? (4 - v[i]) * 0.125 : 0.0)) * brightness;
    rgb = OzmDouble3(c[0], c[1], c[2]);
}

int OzmDxfRgbToColorIndex(const OzmDouble3& rgb)
{
    const double c[3] = {rgb[0], rgb[1], rgb[2]};
    for (int i = 0; i < 9; ++i)
        if (c[0] == kPrimaries[i][0] && c[1] == kPrimaries[i][1] && c[2] == kPrimaries[i][2]) return i + 1;
    if (c[0] == 0 && c[1] == 0 && c[2] == 0) return 250;

    int large, middle, small;
    if (c[0] >= c[1] && c[0] >= c[2])
        large = 0;
    else if (c[1] >= c[0] && c[1] >= c[2])
        large = 1;
    else
        large = 2;
    const int a = large == 0 ? 1 : 0;
    const int b = large == 2 ? 1 : 2;
    if (c[a] >= c[b])
        middle = a, small = b;
    else
        middle = b, small = a;
    // Nothing lit (negative components): the darkest grey.
    if (!(c[large] > 0.0)) return 250;

    const double h = c[small] / c[large];
    if (h > 0.8)
    {
        // The limits lie about midway between the greys of 250 to 255, which run from 0.33 to 1.0
        // in steps of 0.134.
        const double mean = (c[0] + c[1] + c[2]) / 3.0;
        if (mean < 0.4) return 250;
        if (mean < 0.53) return 251;
        if (mean < 0.66) return 252;
        if (mean < 0.8) return 253;
        if (mean < 0.93) return 254;
        return 255;
    }
    // The span from h to 1 is cut at odd eighths, so each band is centred on a quarter step of the
    // wheel: 1, 0.75, 0.5 has h 0.5 and l 0.75, between 0.6875 and 0.8125, which picks 30.
    const double l = c[middle] / c[large];
    const double m = 1.0 - h;
    // Hue steps per largest component: {with the first other middle, with the second}.
    auto step = [&](int redGreen, int redBlue, int greenRed, int greenBlue, int blueRed, int blueGreen) {
        if (large == 0) return middle == 1 ? redGreen : redBlue;
        if (large == 1) return middle == 0 ? greenRed : greenBlue;
        return middle == 0 ? blueRed : blueGreen;
    };
    int r;
    if (l > h + 7.0 * m / 8.0)
        r = small == 2 ? 50 : small == 0 ? 130 : 210;
    else if (l > h + 5.0 * m / 8.0)
        r = step(40, 220, 60, 120, 200, 140);
    else if (l > h + 3.0 * m / 8.0)
        r = step(30, 230, 70, 110, 190, 150);
    else if (l > h + m / 8.0)
        r = step(20, 240, 80, 100, 180, 160);
    else
        r = large == 0 ? 10 : large == 1 ? 90 : 170;
    const double top = c[large];
    if (top > 0.85)
        ;
    else if (top > 0.6)
        r += 2;
    else if (top > 0.4)
        r += 4;
    else if (top > 0.2)
        r += 6;
    else
        r += 8;
    // Even wheel indexes have h 0 and odd ones 0.5, so the example above ends as 31.
    if (h > 0.2) r += 1;
    return r;
}
