config.dataConfig.tpl_adventure_unlock = {
  __title = { tmplId = 1, name = 2, description = 3, logicType = 4, paramsList = 5 },
  __container = {
  [1] = RowOf(1, 'key', 'needs the key', 1, { {name='item', type='int', value='3001'} })
  },
}
