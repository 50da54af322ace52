"""Renaming strategies from Python: a Python strategy called by the SDK,
the SDK's strategies and their copies, and scene renaming for a mode."""

import pytest

from ozm import (OzmNameHandler, OzmNode, OzmRenamingStrategy, OzmRenamingStrategyInterface,
                 OzmRenamingStrategyNumber, OzmScene, OzmSceneRenamer)

from native_calls import call_virtual

RENAME_SLOT = 3  # destructor (two slots), Clear, Rename


class Upper(OzmRenamingStrategyInterface):
    def Clear(self):
        pass

    def Rename(self, handler):
        name = handler.GetCurrentName()
        handler.SetCurrentName(name.upper())
        return name != name.upper()

    def Clone(self):
        return None


def rename_all(strategy, names):
    result = []
    for name in names:
        handler = OzmNameHandler(name)
        strategy.Rename(handler)
        result.append(handler.GetCurrentName())
    return result


def test_python_strategy_is_called_by_the_sdk():
    strategy = Upper()
    handler = OzmNameHandler("cube")
    assert call_virtual(strategy, RENAME_SLOT, handler)
    assert handler.GetCurrentName() == "CUBE"
    assert handler.IsRenamed()
    assert not call_virtual(strategy, RENAME_SLOT, handler)


def test_interface_itself_is_abstract():
    with pytest.raises(TypeError):
        OzmRenamingStrategyInterface()


def test_clone_answers():
    assert OzmRenamingStrategy(OzmRenamingStrategy.EDirection.eToOZM).Clone() is None
    numbering = OzmRenamingStrategyNumber()
    rename_all(numbering, ["A"])
    clone = numbering.Clone()
    assert isinstance(clone, OzmRenamingStrategyInterface)
    assert rename_all(clone, ["A", "A"]) == ["A", "A1"]  # starts empty, numbers on its own


def test_copies_own_their_sets():
    numbering = OzmRenamingStrategyNumber()
    assert rename_all(numbering, ["A", "A"]) == ["A", "A1"]
    copy = OzmRenamingStrategyNumber(numbering)
    numbering.Clear()
    assert rename_all(copy, ["A"]) == ["A2"]
    assert rename_all(numbering, ["A"]) == ["A"]

    to_ozm = OzmRenamingStrategy(OzmRenamingStrategy.EDirection.eToOZM, True)
    assert rename_all(to_ozm, ["Cube"]) == ["Cube"]
    copied = OzmRenamingStrategy(to_ozm)
    assert rename_all(copied, ["Cube", "CUBE"]) == ["Cube_ncl1_1", "Cube_ncl2_lu14"]
    assert rename_all(to_ozm, ["Cube"]) == ["Cube_ncl1_1"]
    assert rename_all(OzmRenamingStrategy(OzmRenamingStrategy.EDirection.eFromOZM), ["Cube_ncl2_lu14"]) == ["CUBE"]


@pytest.mark.parametrize("mode, before, after", [
    (OzmSceneRenamer.ERenamingMode.eVASKO_TO_OZM, ["Cube", "Cube", "CUBE"], ["Cube", "Cube_ncl1_1", "Cube_ncl2_lu14"]),
    (OzmSceneRenamer.ERenamingMode.eOZM_TO_DAE, ["ns:Cube", "1x"], ["ns_Cube", "_1x"]),
    (OzmSceneRenamer.ERenamingMode.eOZM_TO_OZM, ["a b", "a b"], ["a b", "a b"]),
], ids=["vasko_to_ozm", "ozm_to_dae", "ozm_to_ozm"])
def test_rename_for(manager, mode, before, after):
    scene = OzmScene.Create(manager, "scene")
    nodes = []
    for name in before:
        nodes.append(OzmNode.Create(scene, name))
        scene.GetRootNode().AddChild(nodes[-1])
    OzmSceneRenamer(OzmSceneRenamer(scene)).RenameFor(mode)
    assert [n.GetName() for n in nodes] == after


def test_renamer_without_scene_does_nothing():
    renamer = OzmSceneRenamer(None)
    for mode in range(OzmSceneRenamer.eOZM_TO_DAE + 1):
        renamer.RenameFor(OzmSceneRenamer.ERenamingMode(mode))


def test_export_version_takes_the_renaming_mode(manager):
    from ozm import OzmExporter, OzmString
    exporter = OzmExporter.Create(manager, "")
    assert exporter.SetFileExportVersion(OzmString("OZM202000"), OzmSceneRenamer.ERenamingMode.eOZM_TO_DAE)
    assert exporter.SetFileExportVersion(OzmString("OZM202000"))
    with pytest.raises(TypeError):
        exporter.SetFileExportVersion(OzmString("OZM202000"), 17)
