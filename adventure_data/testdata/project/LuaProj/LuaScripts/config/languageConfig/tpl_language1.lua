config.dataConfig.tpl_language = { __container = {
  kn_wolf = {"s_wolf"}, kn_shield = {"s_shield"}, kn_forest = {"s_forest"},
  kn_art = {"s_art"}, kn_view = {"s_view"}, kn_gone = {"s_gone"},
} }
