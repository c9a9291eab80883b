
--filename: 12-forest
local data = {
    tmplId = 12,
    width = 40,
    height = 30,
    rows = 0,
    cols = 0,
    sceneName = "level3",
    defaultUnlockArea = 0,
    nodes = {

    },
    paths = {

    },
    areas = {

    },
    areaShapes = {

    }
}
return data;
