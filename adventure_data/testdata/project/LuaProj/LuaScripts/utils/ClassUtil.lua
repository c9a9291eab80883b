-- The project's class helper: a base class maker the other scripts use.
ClassUtil = {}
function ClassUtil.class(base)
  local c = {}
  c.__index = c
  if base then setmetatable(c, { __index = base }) end
  c.New = function(...)
    local o = setmetatable({}, c)
    if o.ctor then o:ctor(...) end
    return o
  end
  return c
end
