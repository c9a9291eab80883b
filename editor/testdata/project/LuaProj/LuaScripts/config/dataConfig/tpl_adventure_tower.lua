config.dataConfig.tpl_adventure_tower = {
  __title = { tmplId = 1, name = 2, appearance = 3 },
  __container = {
  [1] = RowOf(3, 'watch', 177),
  [2] = RowOf(5, 'beacon', 177)
  },
}
