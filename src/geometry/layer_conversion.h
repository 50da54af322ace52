#pragma once
// The scene's conversions of material and texture assignments between
// layer elements and node connections (OzmScene::FillMaterialLayersFrom-
// Connections and its kin), reached through OzmSceneLayerConversionHooks;
// installed at start-up.

void OzmInstallLayerConversionHooks();
void OzmRemoveLayerConversionHooks();
