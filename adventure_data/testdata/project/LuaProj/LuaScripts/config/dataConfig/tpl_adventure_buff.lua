config.dataConfig.tpl_adventure_buff = {
  __title = { tmplId = 1, name = 2, appearance = 3, radius = 4 },
  __container = {
  [1] = RowOf(5, 'n_shield', 102, 2)
  },
}
