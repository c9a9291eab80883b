config.dataConfig.tpl_adventure_treasure = {
  __title = { tmplId = 1, name = 2, appearance = 3, isHidden = 4 },
  __container = {
  [1] = RowOf(1, 'gold', 102, true)
  },
}
