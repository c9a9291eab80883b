config.dataConfig.tpl_adventure_cell = {
  __title = { tmplId = 1, name = 2, centerX = 3, centerZ = 4, offsetList = 5 },
  __container = {
  [1] = RowOf(1, 'single', 0, 0, { }),
  [2] = RowOf(2, 'pair', 0, 0, { {index=1, offsetX=1, offsetZ=0} })
  },
}
