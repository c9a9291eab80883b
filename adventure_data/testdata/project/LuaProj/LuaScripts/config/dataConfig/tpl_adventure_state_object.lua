config.dataConfig.tpl_adventure_state_object = {
  __title = { tmplId = 1, name = 2, appearance = 3, zoom = 4 },
  __container = {
  [1] = RowOf(1, 'lever', 701, 1.5)
  },
}
