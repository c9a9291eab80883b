config.dataConfig.tpl_tbs_appearance = {
  __title = { tmplId = 1, name = 2, modelId = 3, speed = 4, actionList = 5, bingdingInfo = 6 },
  __container = {
  [1] = RowOf(701, 'guard', 103, 3, { {actionId=1, actionType=2} }, { {desc='hand', english='hand_r', id=4} })
  },
}
