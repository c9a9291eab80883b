config.dataConfig.tpl_adventure_npc = {
  __title = { tmplId = 1, name = 2, featureList = 3 },
  __container = {
  [1] = RowOf(21, 'hermit', { {race=1, appearance=601, environmentSoudId=0, radius=1, rewardId=0, visitSoudId=0} }),
  [2] = RowOf(22, 'ghost', { {race=2, appearance=601, environmentSoudId=0, radius=1, rewardId=0, visitSoudId=0} })
  },
}
