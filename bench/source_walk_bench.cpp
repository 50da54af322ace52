// CollectSourceObjects over 100,000 objects shaped as a chain, a wide fan
// and a graph with cycles and shared sources, at levels 1, 10 and 255,
// next to a plain breadth-first walk over the same adjacency held in
// std::vector: once marking a vector of flags, once filling the same kind
// of result set (a row against each). The walk's time should stay a small
// multiple of both.
#include <cstdio>
#include <vector>

#include "bench_timer.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/source_walk.h"

namespace {
constexpr int kCount = 100000;

struct Graph
{
    const char* name;
    std::vector<std::vector<int>> sources;
};

Graph Chain()
{
    Graph graph{"chain", std::vector<std::vector<int>>(kCount)};
    for (int i = 0; i + 1 < kCount; ++i) graph.sources[size_t(i)].push_back(i + 1);
    return graph;
}

Graph Fan()
{
    Graph graph{"fan", std::vector<std::vector<int>>(kCount)};
    for (int i = 1; i < kCount; ++i) graph.sources[0].push_back(i);
    return graph;
}

// Each object has three sources, shared with others; the first goes back
// to an earlier object, which closes cycles.
Graph Tangle()
{
    Graph graph{"graph with cycles", std::vector<std::vector<int>>(kCount)};
    for (int i = 0; i < kCount; ++i)
    {
        auto& s = graph.sources[size_t(i)];
        s.push_back(i / 2);
        s.push_back(int((2LL * i + 1) % kCount));
        s.push_back(int((3LL * i + 2) % kCount));
    }
    return graph;
}

// Breadth first from 0 up to level steps; answers the connections visited.
template <class Found>
long PlainWalk(const Graph& graph, int level, Found found)
{
    std::vector<char> seen(static_cast<size_t>(kCount), 0);
    std::vector<int> queue{0};
    seen[0] = 1;
    long visited = 0;
    size_t ringEnd = 1;
    for (size_t next = 0; next < queue.size(); ++next)
    {
        if (next == ringEnd)
        {
            ringEnd = queue.size();
            if (--level == 0) break;
        }
        for (int source : graph.sources[size_t(queue[next])])
        {
            ++visited;
            found(source);
            if (!seen[size_t(source)])
            {
                seen[size_t(source)] = 1;
                queue.push_back(source);
            }
        }
    }
    return visited;
}

void Run(OzmManager* manager, const Graph& graph)
{
    std::vector<OzmObject*> objects(static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i) objects[size_t(i)] = OzmObject::Create(manager, "object");
    for (int i = 0; i < kCount; ++i)
        for (int source : graph.sources[size_t(i)]) objects[size_t(i)]->ConnectSrcObject(objects[size_t(source)]);
    // Build the criteria views once, as any walk after the first finds them.
    {
        OzmObjectSet warm;
        CollectSourceObjects(nullptr, warm, objects[0], OzmCriteria(), 255);
    }

    for (int level : {1, 10, 255})
    {
        std::vector<char> marks(static_cast<size_t>(kCount));
        const long visited = PlainWalk(graph, level, [&](int) {});
        int added = 0;
        const OzmBenchRun run{.rounds = 5, .ops = double(visited), .unit = "connection"};
        const OzmBenchResult walk = OzmBenchMeasure(run, [&] {
            OzmObjectSet set;
            added = CollectSourceObjects(nullptr, set, objects[0], OzmCriteria(), level);
        });
        const OzmBenchResult flags =
            OzmBenchMeasure(run, [&] { PlainWalk(graph, level, [&](int source) { marks[size_t(source)] = 1; }); });
        const OzmBenchResult toSet = OzmBenchMeasure(run, [&] {
            OzmObjectSet set;
            PlainWalk(graph, level, [&](int source) { set.Insert(objects[size_t(source)]); });
        });
        OzmBenchPrint(OzmBenchLabel("%s, level %d, %ld connections", graph.name, level, visited), run, walk,
                      "plain walk marking flags", flags);
        OzmBenchPrint(OzmBenchLabel("  (%d objects added)", added), run, walk, "plain walk into a set", toSet);
    }
    for (OzmObject* object : objects) object->Destroy();
}
}  // namespace

int main()
{
    OzmManager* manager = OzmManager::Create();
    Run(manager, Chain());
    Run(manager, Fan());
    Run(manager, Tangle());
    manager->Destroy();
    return 0;
}
