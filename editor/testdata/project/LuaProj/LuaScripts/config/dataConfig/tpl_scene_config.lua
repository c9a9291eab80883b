config.dataConfig.tpl_scene_config = {
  __title = { tmplId = 1, resourceId = 2, width = 3, height = 4, name = 5, path = 6, edgeMinX = 7, edgeMaxX = 8, edgeMinZ = 9, edgeMaxZ = 10, high = 11, low = 12 },
  __container = {
  [1] = RowOf(1, 'edit20x10', 20, 10, 'small', 'Scenes/edit20x10', -40, 40, -40, 40, 10, 4),
  [2] = RowOf(2, 'edit40x20', 40, 20, 'large', 'Scenes/edit40x20', -40, 40, -40, 40, 20, 5),
  [3] = RowOf(3, 'nocam', 20, 10, 'no camera', 'Scenes/nocam', -40, 40, -40, 40, 10, 4),
  [4] = RowOf(4, 'edit20x10', 63, 10, 'wide', 'Scenes/edit20x10', -40, 40, -40, 40, 10, 4),
  [5] = RowOf(5, 'flatcam', 20, 10, 'level view', 'Scenes/flatcam', -40, 40, -40, 40, 10, 4)
  },
}
