config.dataConfig.tpl_adventure_relic = {
  __title = { tmplId = 1, name = 2, appearance = 3, icon = 4 },
  __container = {
  [1] = RowOf(1, 'idol', 102, 'icons/idol')
  },
}
