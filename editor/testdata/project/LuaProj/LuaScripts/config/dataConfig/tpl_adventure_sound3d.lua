config.dataConfig.tpl_adventure_sound3d = {
  __title = { tmplId = 1, name = 2, soundId = 3 },
  __container = {
  [1] = RowOf(7, 'wind', 40)
  },
}
