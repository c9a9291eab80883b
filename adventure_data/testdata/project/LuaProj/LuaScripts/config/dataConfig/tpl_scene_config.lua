config.dataConfig.tpl_scene_config = {
  __title = { tmplId = 1, resourceId = 2, width = 3, height = 4, name = 5, path = 6, edgeMinX = 7, edgeMaxX = 8, edgeMinZ = 9, edgeMaxZ = 10, high = 11, low = 12 },
  __container = {
  [1] = RowOf(3, 'level3', 40, 30, 'forest', 'Scenes/level3', -5, 45, -5, 35, 20, 8),
  [2] = RowOf(4, 'level4', 20, 10, 'cave', 'Scenes/level4', 0, 20, 0, 10, 10, 4)
  },
}
