config.dataConfig.tpl_adventure_cell = {
  __title = { tmplId = 1, name = 2, centerX = 3, centerZ = 4, offsetList = 5 },
  __container = {
  [1] = RowOf(1, 'n_forest', 0, 0, { {index=0, offsetX=0, offsetZ=0}, {index=2, offsetX=1, offsetZ=-1} })
  },
}
