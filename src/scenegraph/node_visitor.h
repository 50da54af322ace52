#pragma once
// OzmNodeVisitor: walks a node hierarchy depth first (pre-order, children
// in order) and collects the nodes its predicate accepts. Subclasses give
// the predicate and what Reset forgets.

#include "base/hook_new.h"
#include "base/ozm_array.h"

class OzmNode;

class OzmNodeVisitor : public OzmHookAllocated
{
public:
    OzmNodeVisitor() = default;
    virtual ~OzmNodeVisitor() = default;

    // Stores start, visits it and answers the accepted nodes (appended to
    // what earlier runs accepted, until Reset).
    OzmArray<OzmNode*>& Run(OzmNode* start);

    // Frees the accepted list; subclasses free their own lists too.
    virtual void Reset() = 0;
    // Offers node and every node below it to Accept, parents before their
    // children. The walk keeps its own stack, so deep chains are safe.
    virtual void Visit(OzmNode* node);
    virtual bool Accept(OzmNode* node) = 0;

    OzmNode* mStart = nullptr;
    OzmArray<OzmNode*> mAccepted;

private:
    OzmNodeVisitor(const OzmNodeVisitor&) = delete;
    OzmNodeVisitor& operator=(const OzmNodeVisitor&) = delete;
};
