config.dataConfig.tpl_adventure_barracks = {
  __title = { tmplId = 1, name = 2, appearance = 3, score = 4 },
  __container = {
  [1] = RowOf(5, 'Camp', 102, 10)
  },
}
