config.dataConfig.tpl_adventure_unlock = {
  __title = { tmplId = 1, name = 2, description = 3, logicType = 4, paramsList = 5 },
  __container = {
  [1] = RowOf(11, 'key', 'needs the key', 1, { {name='item', type='int', value='3001'} }),
  [2] = RowOf(12, 'boss', 'beat the boss', 1, { {name='monster', type='int', value='77'} }),
  [3] = RowOf(13, 'level', 'reach level 5', 2, { {name='level', type='int', value='5'} })
  },
}
