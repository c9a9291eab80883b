config.dataConfig.tpl_adventure_portal_home = {
  __title = { tmplId = 1, name = 2, appearance = 3 },
  __container = {
  [1] = RowOf(1, 'n_forest', 102)
  },
}
