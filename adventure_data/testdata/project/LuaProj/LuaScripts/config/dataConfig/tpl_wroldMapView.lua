config.dataConfig.tpl_wroldMapView = {
  __title = { name = 1, tmplId = 2, moveSpeed = 3, showType = 4, creatureList = 5 },
  __container = {
  [1] = RowOf('n_view', 601, 1.5, 'single', { {high=1, offsetX=0, offsetY=0, scale=1, shadeScale=1, unitAppearanceId=501} }),
  [2] = RowOf('n_view', 602, 2, 'lineup', { {high=1, offsetX=0.5, offsetY=0, scale=1, shadeScale=1, unitAppearanceId=501}, 7, {high=1, offsetX=-0.5, offsetY=0, scale=0.8, shadeScale=1, unitAppearanceId=502} }),
  [3] = RowOf('n_view', 603, 1, 'Lineup', { {high=1, offsetX=0, offsetY=0, scale=1, shadeScale=1, unitAppearanceId=502} })
  },
}
