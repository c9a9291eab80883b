config.dataConfig.tpl_adventure_big_box = {
  __title = { tmplId = 1, name = 2, appearance = 3, rewardCount = 4 },
  __container = {
  [1] = RowOf(1, 'chest', 102, 2)
  },
}
