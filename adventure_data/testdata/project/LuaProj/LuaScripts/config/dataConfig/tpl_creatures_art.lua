config.dataConfig.tpl_creatures_art = {
  __title = { name = 1, tmplId = 2, model3did = 3 },
  __container = {
  [1] = RowOf('n_art', 501, 101),
  [2] = RowOf('n_art', 502, 103)
  },
}
