config.dataConfig.tpl_adventure_portal = {
  __title = { tmplId = 1, name = 2, appearance = 3, targetPortal = 4, showIcon = 5 },
  __container = {
  [1] = RowOf(1, 'gate', 102, 2, 1)
  },
}
