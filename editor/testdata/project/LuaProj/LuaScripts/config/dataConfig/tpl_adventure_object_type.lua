config.dataConfig.tpl_adventure_object_type = {
  __title = { tmplId = 1, name = 2, resourceId = 3 },
  __container = {
  [1] = RowOf(1, 'creature', 'creature'),
  [2] = RowOf(2, 'collection', 'collection'),
  [3] = RowOf(3, 'barracks', 'barracks'),
  [4] = RowOf(4, 'big_box', 'big_box'),
  [5] = RowOf(5, 'train_base', 'train_base'),
  [6] = RowOf(6, 'npc', 'npc'),
  [7] = RowOf(7, 'watch_tower', 'watch_tower'),
  [8] = RowOf(8, 'obstacle', 'obstacle'),
  [9] = RowOf(9, 'portal', 'portal'),
  [10] = RowOf(10, 'relic', 'relic'),
  [11] = RowOf(11, 'sound3d', 'sound3d'),
  [12] = RowOf(12, 'obelisk', 'obelisk'),
  [13] = RowOf(13, 'buff', 'buff'),
  [14] = RowOf(14, 'treasure', 'treasure'),
  [15] = RowOf(15, 'state_object', 'state_object'),
  [16] = RowOf(16, 'portal_home', 'portal_home'),
  [17] = RowOf(17, 'motion_object', 'motion_object')
  },
}
