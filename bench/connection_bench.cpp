// Connections of many objects to one container: connecting, criteria
// queries, and destroying the members in either order or the container
// with all of them. Every figure should stay flat as the count grows.
#include <cstdio>
#include <vector>

#include "bench_timer.h"
#include "objects/criteria.h"
#include "objects/manager.h"
#include "objects/object.h"

namespace {
void Run(OzmManager* manager, int count)
{
    std::printf("-- %d members\n", count);
    OzmObject* container = OzmObject::Create(manager, "container");
    std::vector<OzmObject*> members(size_t(count), nullptr);
    for (int i = 0; i < count; ++i) members[size_t(i)] = OzmObject::Create(manager, "member");

    OzmBenchTime(
        "connect a member", 1,
        [&](int) {
            for (OzmObject* member : members) container->ConnectSrcObject(member);
        },
        count);
    OzmCriteria objects = OzmCriteria::ObjectType(OzmObject::ClassId);
    OzmBenchTime(
        "first criteria query (builds its view)", 1, [&](int) { (void)container->GetSrcObjectCount(objects); }, count);
    OzmBenchTime("later criteria query", 1000, [&](int) { (void)container->GetSrcObjectCount(objects); });
    OzmBenchTime(
        "membership test", 1,
        [&](int) {
            for (OzmObject* member : members) (void)container->IsConnectedSrcObject(member);
        },
        count);
    OzmBenchTime(
        "destroy members, first first", 1,
        [&](int) {
            for (int i = 0; i < count / 2; ++i) members[size_t(i)]->Destroy();
        },
        count / 2);
    OzmBenchTime(
        "destroy members, last first", 1,
        [&](int) {
            for (int i = count - 1; i >= count / 2 + count / 4; --i) members[size_t(i)]->Destroy();
        },
        count - (count / 2 + count / 4));
    int left = container->GetSrcObjectCount();
    OzmBenchTime(
        "destroy the container with its members", 1, [&](int) { container->Destroy(true); }, left);
}
}  // namespace

int main()
{
    OzmManager* manager = OzmManager::Create();
    for (int count : {10000, 100000}) Run(manager, count);
    manager->Destroy();
    return 0;
}
