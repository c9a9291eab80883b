config.dataConfig.tpl_adventure_object_type = {
  __title = { tmplId = 1, name = 2, resourceId = 3 },
  __container = {
  [1] = RowOf(1, 'ot_creature', 'creature'),
  [2] = RowOf(2, 'ot_collection', 'collection'),
  [3] = RowOf(3, 'ot_barracks', 'barracks'),
  [4] = RowOf(4, 'ot_big_box', 'big_box'),
  [5] = RowOf(5, 'ot_train_base', 'train_base'),
  [6] = RowOf(6, 'ot_npc', 'npc'),
  [7] = RowOf(7, 'ot_watch_tower', 'watch_tower'),
  [8] = RowOf(8, 'ot_obstacle', 'obstacle'),
  [9] = RowOf(9, 'ot_portal', 'portal'),
  [10] = RowOf(10, 'ot_relic', 'relic'),
  [11] = RowOf(11, 'ot_sound3d', 'sound3d'),
  [12] = RowOf(12, 'ot_obelisk', 'obelisk'),
  [13] = RowOf(13, 'ot_buff', 'buff'),
  [14] = RowOf(14, 'ot_treasure', 'treasure'),
  [15] = RowOf(15, 'ot_state_object', 'state_object'),
  [16] = RowOf(16, 'ot_portal_home', 'portal_home'),
  [17] = RowOf(17, 'ot_motion_object', 'motion_object')
  },
}
