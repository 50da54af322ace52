#pragma once
// OzmCluster: one influence of a skin: control points of the skinned
// geometry with a weight each, the node that drives them (the link: the
// first source node), an optional associate model held by the
// "SrcModelReference" property, how it combines with the other clusters,
// and the matrices recorded when the skin was bound.

#include "base/amatrix.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "geometry/deformer.h"

class OzmNode;

class OzmCluster : public OzmSubDeformer
{
public:
    enum ELinkMode : int
    {
        eNormalize,
        eAdditive,
        eTotalOne
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmCluster* Create(OzmManager* manager, const char* name);
    static OzmCluster* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // Reset, the object part, the source's link and associate model, user
    // data, link mode, the matrices as stored and both arrays.
    OzmObject& CopyFrom(const OzmObject& source) override;
    void InitializeFrom(const OzmObject* source) override;
    void DefineProperties(bool force) override;
    OzmStringList GetTypeFlags() const override;
    EType GetSubDeformerType() const override { return eCluster; }

    // Connects the node (null: nothing). An earlier link stays connected
    // and stays the one GetLink answers.
    void SetLink(const OzmNode* node);
    OzmNode* GetLink() const;
    void SetLinkMode(ELinkMode mode) { mLinkMode = mode; }
    ELinkMode GetLinkMode() const { return mLinkMode; }
    // Replaces the associate model; null clears it.
    void SetAssociateModel(OzmNode* node);
    OzmNode* GetAssociateModel() const;

    // A negative index is ignored; the weight is kept as given.
    void AddControlPointIndex(int index, double weight);
    // As AddControlPointIndex for each of count pairs, appended as one run.
    void AddControlPoints(const int* indices, const double* weights, int count);
    // Appends count relations left unset and answers where their indices
    // and weights go: the caller writes each one (no index below 0) and then
    // cuts the count down to those written with SetControlPointIWCount.
    // False, changing nothing, for a count below 1 or while the indices and
    // weights held differ in count.
    bool ExtendControlPoints(int count, int*& indices, double*& weights);
    int GetControlPointIndicesCount() const { return mIndices.GetCount(); }
    const OzmArray<int>& GetControlPointIndices() const { return mIndices; }
    const OzmArray<double>& GetControlPointWeights() const { return mWeights; }
    // Both arrays get exactly count entries, new ones 0; 0 frees them and a
    // negative count changes nothing.
    void SetControlPointIWCount(int count);

    void SetTransformMatrix(const OzmAMatrix& matrix) { mTransform = matrix; }
    void SetTransformLinkMatrix(const OzmAMatrix& matrix) { mTransformLink = matrix; }
    void SetTransformAssociateModelMatrix(const OzmAMatrix& matrix) { mTransformAssociateModel = matrix; }
    void SetTransformParentMatrix(const OzmAMatrix& matrix);
    bool IsTransformParentSet() const { return mTransformParentSet; }
    // Each fills matrix with the stored one rebuilt from its translation,
    // rotation and scaling (any shear is lost) and answers it.
    OzmAMatrix& GetTransformMatrix(OzmAMatrix& matrix) const;
    OzmAMatrix& GetTransformLinkMatrix(OzmAMatrix& matrix) const;
    OzmAMatrix& GetTransformAssociateModelMatrix(OzmAMatrix& matrix) const;
    OzmAMatrix& GetTransformParentMatrix(OzmAMatrix& matrix) const;

    // Null texts store "".
    void SetUserData(const char* id, const char* value);
    const char* GetUserDataId() const { return mUserDataId.Buffer(); }
    const char* GetUserDataValue() const { return mUserDataValue.Buffer(); }
    const char* GetLinkName() const { return mLinkName.Buffer(); }
    const char* GetAssociateModelName() const { return mAssociateModelName.Buffer(); }
    // Names a file gave the link and associate nodes, bound once read.
    void SetLinkName(const char* name) { mLinkName = name ? name : ""; }
    void SetAssociateModelName(const char* name) { mAssociateModelName = name ? name : ""; }

    // Empty names and user data, eAdditive, identity matrices, no weights;
    // the current link and the associate model are disconnected.
    void Reset();

    OzmProperty SrcModelReference;

protected:
    OzmCluster(OzmManager* manager, const char* name) : OzmSubDeformer(manager, name) {}

private:
    // Whether the object lets "SrcModelReference" change.
    bool AssociateModelMayChange();

    OzmString mLinkName;
    OzmString mAssociateModelName;
    ELinkMode mLinkMode = eAdditive;
    OzmString mUserDataId;
    OzmString mUserDataValue;
    OzmArray<int> mIndices;
    OzmArray<double> mWeights;
    OzmAMatrix mTransform;
    OzmAMatrix mTransformLink;
    OzmAMatrix mTransformAssociateModel;
    OzmAMatrix mTransformParent;
    bool mTransformParentSet = false;
};
