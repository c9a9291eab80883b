config.dataConfig.tpl_adventure_obstruction = {
  __title = { tmplId = 1, name = 2, appearance = 3, open = 4 },
  __container = {
  [1] = RowOf(1, 'rock', 102, false)
  },
}
