config.dataConfig.tpl_adventure_training_hall = {
  __title = { tmplId = 1, name = 2, appearance = 3 },
  __container = {
  [1] = RowOf(2, 'n_shield', 102)
  },
}
