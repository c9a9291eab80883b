config.dataConfig.tpl_adventure_object_type = {
  __title = { tmplId = 1, name = 2, resourceId = 3 },
  __container = {
  [1] = RowOf(1, 'n_wolf', 'creature')
  },
}
