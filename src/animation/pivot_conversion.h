#pragma once
// Pivot conversion of nodes: the difference between a node's two pivot
// sets baked into its transform curves through the matrix converter, and
// the folding of pivots into offsets before a pivot reset. The scene graph
// reaches it through OzmNodePivotConversionHooks; installed at start-up.

void OzmInstallPivotConversionHooks();
void OzmRemovePivotConversionHooks();
