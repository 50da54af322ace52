// Connections of many objects to one container: connecting, criteria
// queries, and destroying the members in either order or the container
// with all of them, beside plain structs that list their sources and
// destinations in std::vector. Every figure should stay flat as the count
// grows.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_timer.h"
#include "objects/criteria.h"
#include "objects/manager.h"
#include "objects/object.h"

namespace {
// The plain way: each object lists its sources and destinations; a member
// remembers its slot in its container's list, and leaves it by moving the
// last member into that slot (the order of the members is not kept).
struct Plain
{
    // 1 for the container and 2 for its members, so counting by type 2 finds the members.
    int mType = 0;
    std::vector<Plain*> mSources{};
    std::vector<Plain*> mDestinations{};
    // Holds one index only, so a member may stand in the source list of a single container at a
    // time.
    size_t mSlot = 0;
};

// The member must be in this container's list with a current slot. With four members, destroying
// the one in slot 1 moves the one from slot 3 there, sets its slot to 1 and shortens the list to
// three, without a search.
void PlainDestroyMember(Plain* container, Plain* member)
{
    std::vector<Plain*>& sources = container->mSources;
    sources[member->mSlot] = sources.back();
    // The moved member must learn its new slot before the list shrinks, or its own removal would
    // later overwrite another entry. When the member is itself the last, both assignments change
    // nothing and only the pop has an effect.
    sources[member->mSlot]->mSlot = member->mSlot;
    sources.pop_back();
    delete member;
}

// Keeps no cached result: each call walks the whole list, so its cost follows the number of
// members.
int PlainCount(const Plain* container, int type)
{
    int count = 0;
    for (const Plain* source : container->mSources) count += source->mType == type;
    return count;
}

// The steps build on each other and must stay in this order: connecting fills both containers, the
// queries need them full, and the three destroying steps each take a separate share of the
// members.
void Run(OzmManager* manager, int count)
{
    std::printf("-- %d members\n", count);
    OzmObject* container = OzmObject::Create(manager, "container");
    std::vector<OzmObject*> members(size_t(count), nullptr);
    for (int i = 0; i < count; ++i) members[size_t(i)] = OzmObject::Create(manager, "member");
    Plain* plainContainer = new Plain{.mType = 1};
    std::vector<Plain*> plainMembers(size_t(count), nullptr);
    for (int i = 0; i < count; ++i) plainMembers[size_t(i)] = new Plain{.mType = 2};

    const OzmBenchRun perMember{.ops = double(count), .unit = "member"};
    OzmBenchCompare(
        "connect a member", perMember,
        [&](int) {
            for (OzmObject* member : members) container->ConnectSrcObject(member);
        },
        "std::vector push_back",
        [&](int) {
            for (Plain* member : plainMembers)
            {
                // The size before push_back is the index the new member is about to get, so the
                // slot has to be read first.
                member->mSlot = plainContainer->mSources.size();
                plainContainer->mSources.push_back(member);
                member->mDestinations.push_back(plainContainer);
            }
        });
    OzmCriteria objects = OzmCriteria::ObjectType(OzmObject::ClassId);
    int counted = 0;
    // Counted per member because this first call has to build the view; the next comparison
    // repeats the same query and is counted per query.
    OzmBenchCompare(
        "first criteria query (builds its view)", perMember,
        [&](int) { counted += container->GetSrcObjectCount(objects); }, "count by type in the vector",
        [&](int) { counted += PlainCount(plainContainer, 2); });
    OzmBenchCompare(
        "later criteria query", {.rounds = 1000, .unit = "query"},
        [&](int) { counted += container->GetSrcObjectCount(objects); }, "count by type in the vector",
        [&](int) { counted += PlainCount(plainContainer, 2); });
    // The plain side searches from the member's end, where the list holds one container, instead
    // of scanning the container's long source list.
    OzmBenchCompare(
        "membership test", perMember,
        [&](int) {
            for (OzmObject* member : members) counted += container->IsConnectedSrcObject(member);
        },
        "std::find in its destinations",
        [&](int) {
            for (Plain* member : plainMembers)
                counted += std::find(member->mDestinations.begin(), member->mDestinations.end(), plainContainer) !=
                           member->mDestinations.end();
        });
    // Takes indices 0 to count / 2 - 1. With 10000 members the plain list then holds members 9999
    // down to 5000 in slots 0 to 4999, since each removal pulled in the last one.
    OzmBenchCompare(
        "destroy members, first first", {.ops = double(count / 2), .unit = "member"},
        [&](int) {
            for (int i = 0; i < count / 2; ++i) members[size_t(i)]->Destroy();
        },
        "delete, last into its slot",
        [&](int) {
            for (int i = 0; i < count / 2; ++i) PlainDestroyMember(plainContainer, plainMembers[size_t(i)]);
        });
    // First index of the top quarter: for 10000 it is 7500, so members 9999 down to 7500 go here
    // and 5000 to 7499 remain for the last step. The ranges must not overlap, as the pointers to
    // destroyed members stay in both vectors.
    const int lastFirst = count / 2 + count / 4;
    OzmBenchCompare(
        "destroy members, last first", {.ops = double(count - lastFirst), .unit = "member"},
        [&](int) {
            for (int i = count - 1; i >= lastFirst; --i) members[size_t(i)]->Destroy();
        },
        "delete, last into its slot",
        [&](int) {
            for (int i = count - 1; i >= lastFirst; --i) PlainDestroyMember(plainContainer, plainMembers[size_t(i)]);
        });
    // Has to be read while the container still exists; it gives the number of members the last
    // step is divided by.
    int left = container->GetSrcObjectCount();
    OzmBenchCompare(
        "destroy the container with its members", {.ops = double(left), .unit = "member"},
        [&](int) { container->Destroy(true); }, "delete each, then the container",
        [&](int) {
            // The loop reads only the list's pointers, never a slot, so no entry has to move. The
            // container goes last because it owns the list being walked.
            for (Plain* member : plainContainer->mSources) delete member;
            delete plainContainer;
        });
    // Printing the sum uses the query results, so the optimiser cannot discard the counting loops.
    std::printf("(checksum %d)\n", counted);
}
}  // namespace

int main()
{
    OzmManager* manager = OzmManager::Create();
    for (int count : {10000, 100000}) Run(manager, count);
    manager->Destroy();
    return 0;
}
