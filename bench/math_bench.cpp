// Times matrix products, inverses and Euler round trips beside Imath doing
// the same on M44d; run by hand to compare changes.
#include <Imath/ImathEuler.h>
#include <Imath/ImathMatrix.h>
#include <Imath/ImathMatrixAlgo.h>

#include "base/amatrix.h"
#include "base/matrix.h"
#include "base/rotation_order.h"
#include "bench_timer.h"

namespace {
// Copies element by element with rows and columns kept as they are, so both libraries start from
// the same sixteen numbers.
Imath::M44d ToImath(const OzmAMatrix& m)
{
    Imath::M44d out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r][c] = m[r][c];
    return out;
}

// Imath's orders for ours; the spherical order (6) as XYZ.
Imath::Eulerd::Order ImathOrder(int order)
{
    static const Imath::Eulerd::Order orders[] = {Imath::Eulerd::XYZ, Imath::Eulerd::XZY, Imath::Eulerd::YZX,
                                                  Imath::Eulerd::YXZ, Imath::Eulerd::ZXY, Imath::Eulerd::ZYX,
                                                  Imath::Eulerd::XYZ};
    // There is no range check: order must be 0 to 6, which the loop in main keeps to.
    return orders[order];
}
}  // namespace

int main()
{
    // Volatile makes each store really happen, so every round's result has to be computed.
    volatile double sink = 0;
    // No scale factor is zero in either matrix, so the inverses timed below exist.
    const OzmAMatrix a(OzmVector4(1, -2, 3), OzmVector4(10, 20, 30), OzmVector4(2, 0.5, 1));
    const OzmAMatrix b(OzmVector4(-4, 5, 0.5), OzmVector4(-70, 15, 100), OzmVector4(1, 3, 0.25));
    const OzmMatrix ma(a), mb(b);
    Imath::M44d ia = ToImath(a), ib = ToImath(b);

    OzmBenchCompare(
        "OzmAMatrix * OzmAMatrix", {.rounds = 5000000},
        [&](int) {
            OzmAMatrix c = a * b;
            sink = sink + c[3][0];
        },
        "Imath M44d *",
        [&](int) {
            // Hides the value of ia from the optimiser in each round; otherwise the unchanging
            // product could be computed once, ahead of the loop.
            OzmBenchOpaque(ia);
            Imath::M44d c = ia * ib;
            sink = sink + c[3][0];
        });
    OzmBenchCompare(
        "OzmMatrix * OzmMatrix", {.rounds = 5000000},
        [&](int) {
            OzmMatrix c = ma * mb;
            sink = sink + c[3][0];
        },
        "Imath M44d *",
        [&](int) {
            OzmBenchOpaque(ia);
            Imath::M44d c = ia * ib;
            sink = sink + c[3][0];
        });
    OzmBenchCompare(
        "OzmAMatrix::Inverse", {.rounds = 2000000}, [&](int) { sink = sink + a.Inverse()[3][1]; },
        "Imath M44d::inverse",
        [&](int) {
            OzmBenchOpaque(ia);
            sink = sink + ia.inverse()[3][1];
        });
    OzmBenchCompare(
        "OzmMatrix::Inverse", {.rounds = 2000000}, [&](int) { sink = sink + ma.Inverse()[3][1]; },
        "Imath M44d::gjInverse",
        [&](int) {
            OzmBenchOpaque(ia);
            // The Gauss-Jordan inverse works on any 4x4 matrix, which makes it the peer of the
            // general OzmMatrix. Imath's plain inverse takes a shortcut when the last column is 0,
            // 0, 0, 1.
            sink = sink + ia.gjInverse()[3][1];
        });
    OzmBenchCompare(
        "OzmAMatrix::GetR", {.rounds = 2000000}, [&](int) { sink = sink + a.GetR()[1]; }, "Imath extractEulerXYZ",
        [&](int) {
            Imath::V3d r;
            OzmBenchOpaque(ia);
            // Imath gives radians here. They are not converted, since the results are only summed
            // and never compared.
            Imath::extractEulerXYZ(ia, r);
            sink = sink + r[1];
        });

    const double k = M_PI / 180.0;
    for (int order = 0; order <= 6; ++order)
    {
        const OzmRotationOrder ro(order);
        const Imath::Eulerd::Order io = ImathOrder(order);
        OzmBenchCompare(
            OzmBenchLabel("V2M+M2V order %d", order), {.rounds = 1000000},
            [&](int i) {
                OzmAMatrix m;
                // The first angle changes with the round, from -85 to 84 degrees: i = 200 gives 30
                // - 85 = -55. It stays clear of 90, where Euler angles stop being unique if this
                // is the middle rotation.
                OzmVector4 v(i % 170 - 85.0, 20.0, -30.0);
                ro.V2M(m, v);
                // Overwrites v with the angles recovered from m, so the sum below depends on both
                // conversions.
                ro.M2V(v, m);
                sink = sink + v[0];
            },
            "Imath Euler toMatrix44+extract",
            [&](int i) {
                const Imath::Eulerd e(Imath::V3d((i % 170 - 85.0) * k, 20.0 * k, -30.0 * k), io);
                // Must carry the same order as e, because extract solves for the angles in the
                // order already set on the object.
                Imath::Eulerd back(io);
                back.extract(e.toMatrix44());
                sink = sink + back.x / k;
            });
    }
    // Reads the sum one last time; the exit code says nothing about the timings.
    return sink == 0.123;
}
