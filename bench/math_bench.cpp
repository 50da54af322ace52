// Times matrix products, inverses and Euler round trips; run by hand to
// compare changes.
#include <chrono>
#include <cstdio>

#include "base/amatrix.h"
#include "base/matrix.h"
#include "base/rotation_order.h"

namespace {
template <class F>
void Time(const char* label, int rounds, F&& body)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) body(i);
    std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%-32s %10.1f ns/op\n", label, elapsed.count() / rounds);
}
}  // namespace

int main()
{
    volatile double sink = 0;
    const OzmAMatrix a(OzmVector4(1, -2, 3), OzmVector4(10, 20, 30), OzmVector4(2, 0.5, 1));
    const OzmAMatrix b(OzmVector4(-4, 5, 0.5), OzmVector4(-70, 15, 100), OzmVector4(1, 3, 0.25));
    const OzmMatrix ma(a), mb(b);

    Time("OzmAMatrix * OzmAMatrix", 5000000, [&](int) {
        OzmAMatrix c = a * b;
        sink = sink + c[3][0];
    });
    Time("OzmMatrix * OzmMatrix", 5000000, [&](int) {
        OzmMatrix c = ma * mb;
        sink = sink + c[3][0];
    });
    Time("OzmAMatrix::Inverse", 2000000, [&](int) { sink = sink + a.Inverse()[3][1]; });
    Time("OzmMatrix::Inverse", 2000000, [&](int) { sink = sink + ma.Inverse()[3][1]; });
    Time("OzmAMatrix::GetR", 2000000, [&](int) { sink = sink + a.GetR()[1]; });

    char label[64];
    for (int order = 0; order <= 6; ++order)
    {
        const OzmRotationOrder ro(order);
        std::snprintf(label, sizeof(label), "V2M+M2V order %d", order);
        Time(label, 1000000, [&](int i) {
            OzmAMatrix m;
            OzmVector4 v(i % 170 - 85.0, 20.0, -30.0);
            ro.V2M(m, v);
            ro.M2V(v, m);
            sink = sink + v[0];
        });
    }
    return sink == 0.123;
}
