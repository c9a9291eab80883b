config.dataConfig.tpl_adventure_trigger = {
  __title = { tmplId = 1, name = 2, description = 3, limit = 4, onlyClient = 5 },
  __container = {
  [1] = RowOf(3, 'talk', 'start a talk', 1, true),
  [2] = RowOf(4, 'fight', 'start a fight', 0, false)
  },
}
