-- The data tables' row constructor and their namespace.
function RowOf(...) return { ... } end
config = config or {}
config.dataConfig = config.dataConfig or {}
