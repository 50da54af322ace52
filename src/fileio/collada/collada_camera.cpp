// Cameras and lights of a Collada document: a <camera> becomes an OzmCamera
// (projection, field of view with its animation, planes, apertures), a
// <light> an OzmLight (type, colour, cone angle and the VASKO intensity)
// or, for an ambient light, a share of the scene's ambient colour.

#include <cstring>

#include "fileio/collada/collada_scene.h"
#include "objects/property.h"
#include "scenegraph/camera.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/light.h"
#include "scenegraph/scene.h"

namespace {
// Callers pass properties such as FieldOfView or Intensity, and the property arrives by value, so
// the write relies on that copy still referring to the value held by the camera or light. The type
// tag has to match the pointed-to variable, which is why the value is a double here.
void SetDouble(OzmProperty property, double value)
{
    property.Set(&value, eOzmDouble);
}

// Compared whole and case-sensitively: "top" is matched, while "Top" or "top1" is not.
const char* const kDefaultViewIds[] = {"persp", "top", "bottom", "left", "right", "side", "front", "back"};
}  // namespace

// Tells by id alone whether a node may be imported, and warns when it returns false, so a caller
// need not report the skip again. The id goes straight to strcmp and must not be null.
bool OzmColladaSceneBuilder::IsImportableNodeId(const char* id)
{
    for (const char* view : kDefaultViewIds)
        if (std::strcmp(id, view) == 0)
        {
            OzmString text("Camera ");
            text += id;
            text += " will not be imported.";
            mMessages.Warning(text.Buffer());
            return false;
        }
    return true;
}

// Returns null only before the camera is created; after that, an unknown type or parameter costs a
// warning and the rest is still read. The projections are applied before the technique parameters,
// so an aperture given explicitly replaces one derived from aspect_ratio.
OzmCamera* OzmColladaSceneBuilder::ReadCamera(const OzmColladaCameraData& data)
{
    const OzmString& id = data.mId;
    const char* name = data.mName.Buffer();
    if (!data.mHasCommon)
    {
        OzmString text(data.mHasOptics ? "No <technique_common> element found for camera element with ID "
                                       : "No <optics> element found for camera element with ID ");
        text += OzmColladaQuoted(id.Buffer());
        text += ".";
        mMessages.Error(text.Buffer());
        return nullptr;
    }
    OzmCamera* camera = OzmCamera::Create(mScene, "");
    OzmColladaSetObjectName(*camera, name, id.Buffer());
    // All groups write to the same camera, so a later projection overrides what an earlier one
    // set. The angles and extents gathered below start afresh for each group.
    for (const OzmColladaParamGroup& group : data.mProjections)
    {
        const OzmColladaParamGroup& projection = group;
        int type = OzmCamera::ePerspective;
        if (projection.Is("orthographic"))
            type = OzmCamera::eOrthogonal;
        else if (!projection.Is("perspective"))
        {
            // The group is not skipped: its parameters are still applied, with the type left at
            // perspective.
            OzmString text("Unknown camera type: ");
            text += projection.Name();
            text += ". Camera type will be set to Perspective.";
            mMessages.Warning(text.Buffer());
        }
        camera->ProjectionType.Set(&type, eOzmEnum);
        // A negative angle means "not given", so an angle of 0 counts as present while a negative
        // one in the document is ignored.
        double xfov = -1.0, yfov = -1.0, width = 0.0, height = 0.0;
        OzmString fovTargets[2];
        // Parameters take effect in document order. This matters for xmag and ymag, which both
        // write OrthoZoom, so the later one stays.
        for (const OzmColladaParam& param : group.mParams)
        {
            const OzmColladaParam& value = param;
            const double v = param.mValues[0];
            // Animation channels address a parameter by its sid, not by its element name: camera
            // "cam" with an xfov of sid "fovx" is looked up as "cam/fovx".
            const OzmString target = id + "/" + param.mSid;
            if (value.Is("xfov") || value.Is("yfov"))
            {
                (value.Is("xfov") ? xfov : yfov) = v;
                // Bound once the mode is known: with both, each has its own property.
                fovTargets[value.Is("xfov") ? 0 : 1] = target;
            }
            else if (value.Is("znear"))
                camera->SetNearPlane(v);
            else if (value.Is("zfar"))
                camera->SetFarPlane(v);
            else if (value.Is("xmag") || value.Is("ymag"))
                SetDouble(camera->OrthoZoom, v);
            else if (value.Is("aspect_ratio"))
            {
                // The ratio is a divisor below, so a zero leaves the aspect and aperture as they
                // were.
                if (v != 0.0)
                {
                    // The width is kept and the height follows from the ratio: width 320 with
                    // ratio 1.6 gives height 200. For the aperture it is the other way round, the
                    // height is kept: 0.5 with ratio 1.6 gives width 0.8.
                    const double aspectWidth = camera->AspectWidth.Get();
                    camera->SetAspect(OzmCamera::eWindowSize, aspectWidth, aspectWidth / v);
                    camera->SetApertureWidth(camera->GetApertureHeight() * v);
                }
            }
            else if (value.Is("BOTTOM"))
                height += v;
            else if (value.Is("TOP"))
                height -= v;
            else if (value.Is("LEFT"))
                width -= v;
            else if (value.Is("RIGHT"))
                width += v;
            else
            {
                OzmString text("Unrecognized camera parameter: ");
                text += value.Name();
                mMessages.Warning(text.Buffer());
            }
        }
        // The extents are RIGHT - LEFT and BOTTOM - TOP, summed so that the parameters may come in
        // any order: LEFT 0, RIGHT 640, TOP 0, BOTTOM 480 gives 640 by 480. If either is zero the
        // aspect stays untouched; otherwise it replaces the one from aspect_ratio.
        if (width != 0.0 && height != 0.0) camera->SetAspect(OzmCamera::eWindowSize, width, height);
        if (xfov >= 0.0 && yfov >= 0.0)
        {
            SetDouble(camera->FieldOfViewX, xfov);
            SetDouble(camera->FieldOfViewY, yfov);
            camera->SetApertureMode(OzmCamera::eHorizAndVert);
            ImportAnimatedValue(camera->FieldOfViewX, fovTargets[0].Buffer(), nullptr, false);
            ImportAnimatedValue(camera->FieldOfViewY, fovTargets[1].Buffer(), nullptr, false);
        }
        else if (xfov >= 0.0 || yfov >= 0.0)
        {
            // With one angle there is a single property, and the aperture mode says which
            // direction it measures. The same flag picks the value, the mode and the animation
            // target, so the three cannot disagree.
            const bool horizontal = xfov >= 0.0;
            SetDouble(camera->FieldOfView, horizontal ? xfov : yfov);
            camera->SetApertureMode(horizontal ? OzmCamera::eHorizontal : OzmCamera::eVertical);
            ImportAnimatedValue(camera->FieldOfView, fovTargets[horizontal ? 0 : 1].Buffer(), nullptr, false);
        }
    }
    // A Collada camera looks down its local negative Z axis, hence a point of interest at -1 on Z.
    const OzmDouble3 interest(0.0, 0.0, -1.0);
    camera->InterestPosition.Set(&interest, eOzmDouble3);
    SetDouble(camera->FocusDistance, 5.0);
    for (const OzmColladaParam& param : data.mTechniqueParams)
    {
        const OzmColladaParam& value = param;
        const double v = param.mValues[0];
        // The writer multiplies by this single-precision inch factor;
        // dividing here lets an exported aperture come back as it was.
        if (value.Is("vertical_aperture"))
            camera->SetApertureHeight(v / kColladaApertureFactor);
        else if (value.Is("horizontal_aperture"))
            camera->SetApertureWidth(v / kColladaApertureFactor);
        else if (value.Is("lens_squeeze"))
            camera->SetSqueezeRatio(v);
        else
        {
            OzmString text("Unrecognized camera technique parameter: ");
            text += value.Name();
            mMessages.Warning(text.Buffer());
        }
    }
    return camera;
}

// A null result is not always an error: an ambient light gives null too, after its colour has gone
// into the scene's global settings. A missing common technique and an unknown kind are the cases
// that report something.
OzmLight* OzmColladaSceneBuilder::ReadLight(const OzmColladaLightData& data)
{
    const OzmString& id = data.mId;
    const char* name = data.mName.Buffer();
    if (!data.mHasCommon)
    {
        OzmString text("No <technique_common> element found for light element ");
        text += OzmColladaQuoted(id.Buffer());
        text += ".";
        mMessages.Error(text.Buffer());
        return nullptr;
    }
    OzmLight* light = nullptr;
    for (const OzmColladaParamGroup& group : data.mKinds)
    {
        const OzmColladaParamGroup& kind = group;
        // The last kind element decides; an earlier light is dropped.
        if (light)
        {
            light->Destroy();
            light = nullptr;
        }
        // Stays -1 for an ambient light, which makes no light object; the parameter loop below
        // tells the two cases apart by whether light is null.
        int type = -1;
        if (kind.Is("point"))
            type = OzmLight::ePoint;
        else if (kind.Is("directional"))
            type = OzmLight::eDirectional;
        else if (kind.Is("spot"))
            type = OzmLight::eSpot;
        else if (!kind.Is("ambient"))
        {
            OzmString text("Unknown light type: ");
            text += kind.Name();
            mMessages.Warning(text.Buffer());
            // Any light from an earlier kind was destroyed at the top of the loop, so nothing is
            // left behind by returning here.
            return nullptr;
        }
        if (type >= 0)
        {
            light = OzmLight::Create(mScene, "");
            light->LightType.Set(&type, eOzmEnum);
            OzmColladaSetObjectName(*light, name, id.Buffer());
        }
        for (const OzmColladaParam& param : group.mParams)
        {
            const OzmColladaParam& value = param;
            const OzmString& sid = param.mSid;
            if (value.Is("color"))
            {
                const double* rgb = param.mValues;
                if (light)
                {
                    const OzmDouble3 color(rgb[0], rgb[1], rgb[2]);
                    light->Color.Set(&color, eOzmDouble3);
                    // The colour may be animated as a whole or by component. With id "lamp" and
                    // sid "color", "lamp/color" is tried first, then "lamp/color.R", ".G" and
                    // ".B", which go to the components X, Y and Z.
                    const OzmString path = id + "/" + sid;
                    ImportAnimatedValue(light->Color, path.Buffer(), nullptr, false);
                    const char* const suffixes[3][2] = {{".R", "X"}, {".G", "Y"}, {".B", "Z"}};
                    for (const auto& suffix : suffixes)
                        ImportAnimatedValue(light->Color, (path + suffix[0]).Buffer(), suffix[1], false);
                }
                else if (OzmGlobalSettings* settings = mScene->GetGlobalSettings())
                {
                    // Added, not assigned, so several ambient lights accumulate: reds of 0.2 and
                    // 0.1 raise the scene's red by 0.3. The sum is not clamped here.
                    OzmColor ambient = settings->GetAmbientColor();
                    ambient.mRed += rgb[0];
                    ambient.mGreen += rgb[1];
                    ambient.mBlue += rgb[2];
                    settings->SetAmbientColor(ambient);
                }
            }
            else if (value.Is("falloff_angle"))
            {
                // An ambient light has no cone, so its angle is passed over without a warning.
                if (light)
                {
                    SetDouble(light->OuterAngle, param.mValues[0]);
                    ImportAnimatedValue(light->OuterAngle, (id + "/" + sid).Buffer(), nullptr, false);
                }
            }
            else
            {
                OzmString text("Unsupported light attribute <");
                text += value.Name();
                text += "> on light ";
                text += OzmColladaQuoted(id.Buffer());
                mMessages.Warning(text.Buffer());
            }
        }
    }
    // Read after all the kinds, so that these values land on the light that was finally kept.
    for (const OzmColladaParam& param : data.mVaskoParams)
    {
        const OzmColladaParam& value = param;
        if (value.Is("intensity"))
        {
            if (!light) continue;
            // The document's 0.5 becomes 50. The curves are imported unscaled and then multiplied
            // by the same 100, so the scaling has to follow the import; changing one factor means
            // changing the other.
            SetDouble(light->Intensity, param.mValues[0] * 100.0);
            ImportAnimatedValue(light->Intensity, (id + "/" + param.mSid).Buffer(), nullptr, false);
            // Written over 100, like the value.
            ChangeCurves(light->Intensity, nullptr, 100.0);
        }
        else
        {
            OzmString text("Unsupported light parameter (VASKO technique): <");
            text += value.Name();
            text += "> on light element ";
            text += OzmColladaQuoted(id.Buffer());
            mMessages.Warning(text.Buffer());
        }
    }
    return light;
}
