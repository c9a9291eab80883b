-- Loaded last of the start scripts; data scripts rely on what it sets up.
local rows = require("config.rowhelper")
RowOf = rows.RowOf
config = config or {}
config.dataConfig = config.dataConfig or {}
