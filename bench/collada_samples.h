/*
 * Streams one whole COLLADA document front to back: the point, normal and UV arrays, then the
 * triangle indices, then a scene that instances the mesh. The sizes are worked out first because
 * each count attribute goes out before its data. The arrays are filled in the same row-by-row
 * order, so one number names a point, its normal and its UV. Markup goes straight to out while
 * array values go through put, so put must write to that same stream.
 */
#pragma once
// Collada samples the import benches share: a grid of quads split in two,
// (side+1)^2 points with one normal and one UV each, every triangle naming
// point, normal and UV by offsets of their own, under one node. put(double)
// prints a number and the blank after it; bentNormals tilts the normals a
// little per point instead of all pointing up.

#include <cmath>
#include <ostream>

template <typename Put>
void OzmBenchWriteColladaGrid(std::ostream& out, int triangles, bool bentNormals, Put&& put)
{
    // The smallest square grid that holds the triangles: 200000 gives sqrt(100000) = 316.2, so
    // side is 317, with room for 200978 triangles and 101124 points. The points of quads left over
    // are still written.
    const int side = int(std::ceil(std::sqrt(triangles / 2.0)));
    const int points = (side + 1) * (side + 1);
    out << "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
           "version=\"1.4.1\">\n<asset><unit meter=\"1\"/><up_axis>Y_UP</up_axis></asset>\n"
           "<library_geometries><geometry id=\"grid\" name=\"Grid\"><mesh>\n";
    out << "<source id=\"p\"><float_array id=\"pa\" count=\"" << points * 3 << "\">";
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x)
        {
            put(x * 0.125);
            put(std::sin(x * 0.01) * std::cos(y * 0.01));
            put(y * 0.125);
        }
    out << "</float_array><technique_common><accessor source=\"#pa\" count=\"" << points
        << "\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" "
           "type=\"float\"/></accessor></technique_common></source>\n";
    out << "<source id=\"n\"><float_array id=\"na\" count=\"" << points * 3 << "\">";
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x)
        {
            const double nx = bentNormals ? 0.01 * std::sin(x * 0.01) : 0.0;
            const double nz = bentNormals ? 0.01 * std::cos(y * 0.01) : 0.0;
            put(nx);
            // Y is solved from the other two so the normal has unit length. Each tilt is at most
            // 0.01, so the root's argument stays near 1; with no tilt the normal is 0 1 0.
            put(std::sqrt(1 - nx * nx - nz * nz));
            put(nz);
        }
    out << "</float_array><technique_common><accessor source=\"#na\" count=\"" << points
        << "\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" "
           "type=\"float\"/></accessor></technique_common></source>\n";
    out << "<source id=\"t\"><float_array id=\"ta\" count=\"" << points * 2 << "\">";
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x)
        {
            // Runs from 0 to 1 across the grid. It divides by side, so triangles must be at least
            // 1.
            put(double(x) / side);
            put(double(y) / side);
        }
    out << "</float_array><technique_common><accessor source=\"#ta\" count=\"" << points
        << "\" stride=\"2\"><param name=\"S\" type=\"float\"/><param name=\"T\" "
           "type=\"float\"/></accessor></technique_common></source>\n"
           "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>\n";
    out << "<triangles count=\"" << triangles
        << "\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><input semantic=\"NORMAL\" source=\"#n\" "
           "offset=\"1\"/><input semantic=\"TEXCOORD\" source=\"#t\" offset=\"2\" set=\"0\"/><p>";
    int made = 0;
    for (int y = 0; y < side && made < triangles; ++y)
        for (int x = 0; x < side && made < triangles; ++x)
        {
            // With side 2, the quad at x 0, y 1 has a 3, b 4, c 6, d 7 and becomes 3 6 4 and 4 6
            // 7. Both halves wind so that they face up, as the normals do.
            const int a = y * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
            const int corners[2][3] = {{a, c, b}, {b, c, d}};
            // made is tested per triangle, so an odd total stops after the first half of a quad
            // and the list matches the count already written.
            for (int t = 0; t < 2 && made < triangles; ++t, ++made)
                for (int corner : corners[t]) out << corner << ' ' << corner << ' ' << corner << ' ';
        }
    out << "</p></triangles>\n</mesh></geometry></library_geometries>\n"
           "<library_visual_scenes><visual_scene id=\"s\"><node id=\"grid-node\" name=\"GridNode\">"
           "<instance_geometry url=\"#grid\"/></node></visual_scene></library_visual_scenes>\n"
           "<scene><instance_visual_scene url=\"#s\"/></scene>\n</COLLADA>\n";
}
