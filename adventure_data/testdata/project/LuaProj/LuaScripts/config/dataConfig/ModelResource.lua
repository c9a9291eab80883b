config.dataConfig.ModelResource = {
  __title = { type = 1, path = 2, name = 3 },
  __container = {
  k101 = RowOf(1, 'Models/wolf', 'wolf'),
  k102 = RowOf(2, 'Models/camp', 'camp'),
  k103 = RowOf(1, 'Models/guard', 'guard')
  },
}
