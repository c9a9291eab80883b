config.dataConfig.tpl_languageSingle = { __container = {
  ks_wolf = {"Wolf"}, ks_shield = {"Shield"}, ks_forest = {"Forest"}, ks_art = {"Wolf art"}, ks_view = {"Pack"},
} }
