config.dataConfig.tpl_adventure_collection = {
  __title = { tmplId = 1, name = 2, featureList = 3 },
  __container = {
  [1] = RowOf(8, 'n_forest', { {race=2, appearance=101, environmentSoudId=0, pickupEffect=1, quality=1, radius=1, rewardId=1, subType=1, visitSoudId=0}, {race=1, appearance=102, environmentSoudId=0, pickupEffect=2, quality=2, radius=2, rewardId=2, subType=2, visitSoudId=0}, {race=1, appearance=103, environmentSoudId=9, pickupEffect=3, quality=3, radius=3, rewardId=3, subType=3, visitSoudId=0} })
  },
}
