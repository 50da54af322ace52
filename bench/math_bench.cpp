// Times matrix products, inverses and Euler round trips; run by hand to
// compare changes.
#include <cstdio>

#include "base/amatrix.h"
#include "base/matrix.h"
#include "base/rotation_order.h"
#include "bench_timer.h"

int main()
{
    volatile double sink = 0;
    const OzmAMatrix a(OzmVector4(1, -2, 3), OzmVector4(10, 20, 30), OzmVector4(2, 0.5, 1));
    const OzmAMatrix b(OzmVector4(-4, 5, 0.5), OzmVector4(-70, 15, 100), OzmVector4(1, 3, 0.25));
    const OzmMatrix ma(a), mb(b);

    OzmBenchTime("OzmAMatrix * OzmAMatrix", 5000000, [&](int) {
        OzmAMatrix c = a * b;
        sink = sink + c[3][0];
    });
    OzmBenchTime("OzmMatrix * OzmMatrix", 5000000, [&](int) {
        OzmMatrix c = ma * mb;
        sink = sink + c[3][0];
    });
    OzmBenchTime("OzmAMatrix::Inverse", 2000000, [&](int) { sink = sink + a.Inverse()[3][1]; });
    OzmBenchTime("OzmMatrix::Inverse", 2000000, [&](int) { sink = sink + ma.Inverse()[3][1]; });
    OzmBenchTime("OzmAMatrix::GetR", 2000000, [&](int) { sink = sink + a.GetR()[1]; });

    char label[64];
    for (int order = 0; order <= 6; ++order)
    {
        const OzmRotationOrder ro(order);
        std::snprintf(label, sizeof(label), "V2M+M2V order %d", order);
        OzmBenchTime(label, 1000000, [&](int i) {
            OzmAMatrix m;
            OzmVector4 v(i % 170 - 85.0, 20.0, -30.0);
            ro.V2M(m, v);
            ro.M2V(v, m);
            sink = sink + v[0];
        });
    }
    return sink == 0.123;
}
