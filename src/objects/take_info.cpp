/*
 * Copies, grows and frees a take's list of layer infos, which the take owns through raw pointers.
 * The copy constructor and the assignment copy the plain members themselves and leave the list to
 * CopyLayers, which rebuilds it through AddLayerInfo, so two takes share no layer info. CopyLayers
 * and the destructor both free the old list through ClearLayers.
 */
#include "objects/take_info.h"

OzmTakeInfo::OzmTakeInfo(const OzmTakeInfo& other)
    : OzmHookAllocated(), mName(other.mName), mDescription(other.mDescription), mImportName(other.mImportName),
      mSelect(other.mSelect), mLocalTimeSpan(other.mLocalTimeSpan), mReferenceTimeSpan(other.mReferenceTimeSpan),
      mImportOffset(other.mImportOffset), mImportOffsetType(other.mImportOffsetType)
{
    CopyLayers(other);
}

OzmTakeInfo& OzmTakeInfo::operator=(const OzmTakeInfo& other)
{
    if (this == &other) return *this;
    mName = other.mName;
    mDescription = other.mDescription;
    mImportName = other.mImportName;
    mSelect = other.mSelect;
    mLocalTimeSpan = other.mLocalTimeSpan;
    mReferenceTimeSpan = other.mReferenceTimeSpan;
    mImportOffset = other.mImportOffset;
    mImportOffsetType = other.mImportOffsetType;
    CopyLayers(other);
    return *this;
}

OzmTakeInfo::~OzmTakeInfo()
{
    ClearLayers();
}

void OzmTakeInfo::CopyLayers(const OzmTakeInfo& other)
{
    // Without this test a take copied onto itself would free the very layers it is about to read.
    if (this == &other) return;
    ClearLayers();
    for (int i = 0; i < other.mLayerInfos.GetCount(); ++i)
    {
        const OzmTakeLayerInfo* layer = other.mLayerInfos.GetAt(i);
        AddLayerInfo(layer->mName, layer->mLayerId);
    }
    mCurrentLayer = other.mCurrentLayer;
}

OzmTakeLayerInfo* OzmTakeInfo::AddLayerInfo(const char* name, int layerId)
{
    OzmTakeLayerInfo* layer = new OzmTakeLayerInfo;
    layer->mName = name ? name : "";
    layer->mLayerId = layerId;
    try
    {
        mLayerInfos.Add(layer);
    }
    catch (...)
    {
        // The list does not own the layer yet, so nothing else would free it.
        delete layer;
        throw;
    }
    return layer;
}

void OzmTakeInfo::ClearLayers()
{
    for (int i = 0; i < mLayerInfos.GetCount(); ++i) delete mLayerInfos.GetAt(i);
    mLayerInfos.Clear();
}
