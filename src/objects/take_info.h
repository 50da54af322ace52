#pragma once
// OzmTakeInfo: one take (animation stack) of a file as a reader finds it
// before the import: its names, whether to import it, its time spans, the
// offset to apply and the animation layers it holds. The importer keeps
// copies an application may edit before importing.

#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "base/ozm_time.h"
#include "base/time_span.h"

struct OzmTakeLayerInfo : public OzmHookAllocated
{
    OzmString mName;
    int mLayerId = 0;
};

class OzmTakeInfo : public OzmHookAllocated
{
public:
    enum EImportOffsetType
    {
        eAbsolute = 0,
        eRelative = 1
    };

    OzmTakeInfo() = default;
    OzmTakeInfo(const OzmTakeInfo& other);
    OzmTakeInfo& operator=(const OzmTakeInfo& other);
    virtual ~OzmTakeInfo();

    // Replaces this take's layer infos by copies of other's and takes its
    // current layer.
    void CopyLayers(const OzmTakeInfo& other);

    int GetLayerInfoCount() const { return mLayerInfos.GetCount(); }
    // The caller keeps index within [0, count).
    OzmTakeLayerInfo* GetLayerInfo(int index) const { return mLayerInfos.GetAt(index); }
    // Appends a layer info (readers describe a take's layers this way).
    OzmTakeLayerInfo* AddLayerInfo(const char* name, int layerId);

    OzmString mName;
    OzmString mDescription;
    OzmString mImportName;
    bool mSelect = true;
    OzmTimeSpan mLocalTimeSpan;
    OzmTimeSpan mReferenceTimeSpan;
    OzmTime mImportOffset;
    EImportOffsetType mImportOffsetType = eRelative;
    int mCurrentLayer = -1;

private:
    void ClearLayers();

    OzmArray<OzmTakeLayerInfo*> mLayerInfos;
};
