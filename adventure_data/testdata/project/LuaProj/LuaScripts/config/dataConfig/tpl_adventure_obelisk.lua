config.dataConfig.tpl_adventure_obelisk = {
  __title = { tmplId = 1, name = 2, appearance = 3 },
  __container = {
  [1] = RowOf(8, 'ob', 102)
  },
}
