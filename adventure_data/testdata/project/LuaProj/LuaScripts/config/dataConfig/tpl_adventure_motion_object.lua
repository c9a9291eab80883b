config.dataConfig.tpl_adventure_motion_object = {
  __title = { tmplId = 1, name = 2, appearance = 3, params = 4 },
  __container = {
  [1] = RowOf(1, 'cart', 701, { {dataType='int', key='speed', value='2'} })
  },
}
