config.dataConfig.tpl_adventure_creature = {
  __title = { tmplId = 1, name = 2, wroldmapviewId = 3, difficulty = 4, attacked = 5 },
  __container = {
  [1] = RowOf(11, 'n_wolf', 601, 2, true),
  [2] = RowOf(12, 'n_wolf', 602, 3, false),
  [3] = RowOf(13, 'n_wolf', 603, 1, false),
  [4] = RowOf(14, 'n_wolf', 699, 1, false)
  },
}
