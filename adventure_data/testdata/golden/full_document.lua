
--filename: 12-forest
local data = {
    tmplId = 12,
    width = 40,
    height = 30,
    rows = 2,
    cols = 4,
    sceneName = "level3",
    defaultUnlockArea = 5,
    nodes = {
		{ tmplId=3, x=10, y=7, forward=0, gridType=1, objectType=2, objectId=2001, triggerId=-1, triggerArea={  }, offsetY=0, area=1, objArea={ {x=10, y=7}, {x=11, y=7} }, scale=1, isHidden=false },
		{ tmplId=4, x=3, y=2, forward=90, gridType=1, objectType=1, objectId=11, triggerId=2, triggerArea={ {x=3, y=2}, {x=4, y=2} }, offsetY=-2.25, area=5, objArea={  }, scale=0.5, isHidden=true }
    },
    paths = {
		{ 1,0,0,1 },
		{ 0,-10,1,2 }
    },
    areas = {
		k5 = { id = 5, name = "Lake", desc = "", born = {x=3, y=4}, dir = 90, conditions = { 1,2 }, clouds = {  } },
		k6 = { id = 6, name = "Say \"hi\"", desc = "a\\b", born = {x=0, y=0}, dir = 1E-05, conditions = {  }, clouds = { { position = {x=1.5,y=0,z=-2.25}, rotation = {x=0,y=90,z=0}, scale = {x=1,y=1,z=1}, index = 0 },
{ position = {x=0.187,y=2,z=0}, rotation = {x=0,y=0,z=0}, scale = {x=2,y=2,z=2}, index = 1 },
 } }
    },
    areaShapes = {
		{ -1,-1,3,3 },
		{ 5,5,-1,6 }
    }
}
return data;
