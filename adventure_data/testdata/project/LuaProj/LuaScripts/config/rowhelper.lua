local M = {}
-- A row from its cells in column order.
function M.RowOf(...) return { ... } end
return M
