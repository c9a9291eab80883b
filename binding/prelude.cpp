/*
 * Two Lua sources are held here as string constants. One makes the closures that serve member
 * reads and writes; the other prepares a state by generating the value-type classes and then
 * wrapping the chunk loaders and parts of the debug library. The generator fills per-field text
 * patterns and compiles the result, so a type's fields are spelled out in its methods without
 * loops: for keys x and y, the pattern "a.$ + b.$" becomes "a.x + b.x, a.y + b.y". Each class goes
 * into both the table passed in and the globals. The wrappers reach the original functions through
 * locals taken before the global names are reassigned; otherwise they would call themselves.
 */
#include "binding/prelude.h"

namespace Korvane::Lua::detail {

// A read tries methods, then getters, then missing_get, so a method hides a getter of the same
// name. A getter that answers nil still counts as found, and missing_get is not asked. rawget
// keeps a metatable on methods out of the lookup, while getters and setters are indexed normally.
// The parentheses around the calls cut the answer to exactly one value and keep them from being
// tail calls. A write looks only in setters, so assigning to a method's name without a setter goes
// to missing_set.
const char* const kMemberAccess = R"lua(
local methods, getters, setters, missing_get, missing_set = ...
local rawget = rawget
return function(obj, key)
  local m = rawget(methods, key)
  if m ~= nil then return m end
  local g = getters[key]
  if g ~= nil then return (g(obj)) end
  return (missing_get(obj, key))
end, function(obj, key, value)
  local s = setters[key]
  if s ~= nil then
    s(obj, value)
    return
  end
  missing_set(obj, key, value)
end
)lua";

// Run once per state, before any script, with the table of value-type
// metatables as its argument.
const char* const kPrelude = R"lua(
local values = ...
local type, error, setmetatable, getmetatable, rawget = type, error, setmetatable, getmetatable, rawget

-------------------------------------------------------------------------------
-- Value types: tables with number fields, sharing one metatable per type.
-- Every operation answers a new value; Class.zero and the like are made
-- afresh on each read so that no script can change them for everyone.

local format, concat, sqrt = string.format, table.concat, math.sqrt
local compile = loadstring

local function define(name, keys, defaults, text_format, linear)
  local class = {}
  class.__index = class
  local n = #keys
  local args, fields, sum, lerp = {}, {}, {}, {}
  for i, k in ipairs(keys) do
    args[i] = k
    fields[i] = k .. " = " .. k .. " or " .. defaults[i]
    sum[i] = "a." .. k .. " * b." .. k
    lerp[i] = "a." .. k .. " + (b." .. k .. " - a." .. k .. ") * t"
  end
  local function each(pattern, sep)
    local out = {}
    for i, k in ipairs(keys) do out[i] = (pattern:gsub("%$", k)) end
    return concat(out, sep or ", ")
  end
  local src = {
    "local class, setmetatable, type, sqrt, format = ...",
    "local function new(" .. concat(args, ", ") .. ") return setmetatable({" .. each("$ = $") .. "}, class) end",
    "class.New = function(" .. concat(args, ", ") .. ") return setmetatable({" .. concat(fields, ", ") .. "}, class) end",
    "class.Set = function(self, " .. concat(args, ", ") .. ") " .. each("self.$ = $ or self.$", "; ") .. " return self end",
    "class.Get = function(self) return " .. each("self.$") .. " end",
    "class.Clone = function(self) return new(" .. each("self.$") .. ") end",
    "class.__tostring = function(v) return format(" .. string.format("%q", text_format) .. ", " .. each("v.$") .. ") end",
  }
  if linear then
    local more = {
      "class.__add = function(a, b) return new(" .. each("a.$ + b.$") .. ") end",
      "class.__sub = function(a, b) return new(" .. each("a.$ - b.$") .. ") end",
      "class.__unm = function(a) return new(" .. each("-a.$") .. ") end",
      "class.__div = function(a, d) return new(" .. each("a.$ / d") .. ") end",
      "class.__mul = function(a, b)",
      "  if type(a) == 'number' then return new(" .. each("a * b.$") .. ") end",
      "  if type(b) == 'number' then return new(" .. each("a.$ * b") .. ") end",
      "  return new(" .. each("a.$ * b.$") .. ")",
      "end",
      "class.Scale = function(a, b) return new(" .. each("a.$ * b.$") .. ") end",
      "class.Dot = function(a, b) return " .. concat(sum, " + ") .. " end",
      "class.SqrMagnitude = function(a) return " .. each("a.$ * a.$", " + ") .. " end",
      "class.Magnitude = function(a) return sqrt(" .. each("a.$ * a.$", " + ") .. ") end",
      "class.Distance = function(a, b) return sqrt(" .. each("(a.$ - b.$) * (a.$ - b.$)", " + ") .. ") end",
      "class.Normalize = function(a)",
      "  local m = sqrt(" .. each("a.$ * a.$", " + ") .. ")",
      "  if m > 1e-5 then return new(" .. each("a.$ / m") .. ") end",
      "  return new(" .. each("0") .. ")",
      "end",
      "class.LerpUnclamped = function(a, b, t) return new(" .. concat(lerp, ", ") .. ") end",
      "class.Lerp = function(a, b, t)",
      "  if t < 0 then t = 0 elseif t > 1 then t = 1 end",
      "  return new(" .. concat(lerp, ", ") .. ")",
      "end",
      -- Equal within the precision the engine compares vectors with.
      "class.__eq = function(a, b) return (" .. each("(a.$ - b.$) * (a.$ - b.$)", " + ") .. ") < 9.99999944e-11 end",
    }
    for _, line in ipairs(more) do src[#src + 1] = line end
  end
  src[#src + 1] = "return new"
  local new = assert(compile(concat(src, "\n"), "=" .. name))(class, setmetatable, type, sqrt, format)
  local statics = {}
  setmetatable(class, {
    __index = function(_, key)
      local make = statics[key]
      if make then return make() end
    end,
    __call = function(_, ...) return class.New(...) end,
  })
  values[name] = class
  _G[name] = class
  return class, new, statics
end

local Vector2, new2, statics2 = define("Vector2", {"x", "y"}, {0, 0}, "(%.1f, %.1f)", true)
statics2.zero = function() return new2(0, 0) end
statics2.one = function() return new2(1, 1) end
statics2.up = function() return new2(0, 1) end
statics2.down = function() return new2(0, -1) end
statics2.left = function() return new2(-1, 0) end
statics2.right = function() return new2(1, 0) end

local Vector3, new3, statics3 = define("Vector3", {"x", "y", "z"}, {0, 0, 0}, "(%.1f, %.1f, %.1f)", true)
statics3.zero = function() return new3(0, 0, 0) end
statics3.one = function() return new3(1, 1, 1) end
statics3.up = function() return new3(0, 1, 0) end
statics3.down = function() return new3(0, -1, 0) end
statics3.left = function() return new3(-1, 0, 0) end
statics3.right = function() return new3(1, 0, 0) end
statics3.forward = function() return new3(0, 0, 1) end
statics3.back = function() return new3(0, 0, -1) end
function Vector3.Cross(a, b)
  return new3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x)
end

local Vector4, new4, statics4 = define("Vector4", {"x", "y", "z", "w"}, {0, 0, 0, 0}, "(%.1f, %.1f, %.1f, %.1f)", true)
statics4.zero = function() return new4(0, 0, 0, 0) end
statics4.one = function() return new4(1, 1, 1, 1) end

local Color, newc, staticsc = define("Color", {"r", "g", "b", "a"}, {0, 0, 0, 1}, "RGBA(%.3f, %.3f, %.3f, %.3f)", true)
staticsc.white = function() return newc(1, 1, 1, 1) end
staticsc.black = function() return newc(0, 0, 0, 1) end
staticsc.red = function() return newc(1, 0, 0, 1) end
staticsc.green = function() return newc(0, 1, 0, 1) end
staticsc.blue = function() return newc(0, 0, 1, 1) end
staticsc.yellow = function() return newc(1, 0.92156863, 0.015686275, 1) end
staticsc.cyan = function() return newc(0, 1, 1, 1) end
staticsc.magenta = function() return newc(1, 0, 1, 1) end
staticsc.gray = function() return newc(0.5, 0.5, 0.5, 1) end
staticsc.grey = staticsc.gray
staticsc.clear = function() return newc(0, 0, 0, 0) end

-- Rotations: Euler angles in degrees, applied about Z, then X, then Y.
local Quaternion, newq, staticsq = define("Quaternion", {"x", "y", "z", "w"}, {0, 0, 0, 1}, "(%.1f, %.1f, %.1f, %.1f)", false)
staticsq.identity = function() return newq(0, 0, 0, 1) end
local rad, sin, cos = math.rad, math.sin, math.cos
local function qmul(a, b)
  return newq(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
              a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
              a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
              a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z)
end
function Quaternion.Euler(x, y, z)
  if type(x) == "table" then x, y, z = x.x, x.y, x.z end
  local hx, hy, hz = rad(x) * 0.5, rad(y) * 0.5, rad(z) * 0.5
  local qx = newq(sin(hx), 0, 0, cos(hx))
  local qy = newq(0, sin(hy), 0, cos(hy))
  local qz = newq(0, 0, sin(hz), cos(hz))
  return qmul(qy, qmul(qx, qz))
end
function Quaternion.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w end
function Quaternion.Inverse(q)
  local n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w
  if n < 1e-12 then return newq(0, 0, 0, 1) end
  return newq(-q.x / n, -q.y / n, -q.z / n, q.w / n)
end
Quaternion.__mul = function(a, b)
  if getmetatable(b) == Vector3 or rawget(b, "w") == nil then
    -- Rotating a point: q * v * q^-1 for a unit q.
    local x, y, z = a.x * 2, a.y * 2, a.z * 2
    local xx, yy, zz = a.x * x, a.y * y, a.z * z
    local xy, xz, yz = a.x * y, a.x * z, a.y * z
    local wx, wy, wz = a.w * x, a.w * y, a.w * z
    return new3((1 - (yy + zz)) * b.x + (xy - wz) * b.y + (xz + wy) * b.z,
                (xy + wz) * b.x + (1 - (xx + zz)) * b.y + (yz - wx) * b.z,
                (xz - wy) * b.x + (yz + wx) * b.y + (1 - (xx + yy)) * b.z)
  end
  return qmul(a, b)
end
Quaternion.__eq = function(a, b) return Quaternion.Dot(a, b) > 0.999999 end

-------------------------------------------------------------------------------
-- Source text only: the runtime does not verify precompiled bytecode, and
-- a crafted chunk could reach memory directly.

local base_load, base_loadfile = load, loadfile
function load(chunk, chunkname, mode, env) return base_load(chunk, chunkname, "t", env) end
function loadstring(s, chunkname) return base_load(s, chunkname, "t") end
function loadfile(filename, mode, env) return base_loadfile(filename, "t", env) end
function dofile(filename)
  local f, err = base_loadfile(filename, "t")
  if not f then error(err, 2) end
  return f()
end

-------------------------------------------------------------------------------
-- The debug library without what reaches past Lua values: the registry,
-- userdata metatables, and the upvalues and locals of native functions (the
-- binding keeps its own data there). Everything else, traceback and hooks
-- included, stays as it is.

local getinfo = debug.getinfo
local d_getupvalue, d_setupvalue = debug.getupvalue, debug.setupvalue
local d_getlocal, d_setlocal = debug.getlocal, debug.setlocal
local d_setmetatable = debug.setmetatable

local function native(f) return type(f) == "function" and getinfo(f, "S").what == "C" end
-- A stack level as the caller of the wrapper numbers it, seen from the wrapper.
local function native_level(thread, level)
  local info
  if thread then info = getinfo(thread, level, "S") else info = getinfo(level + 2, "S") end
  return info ~= nil and info.what == "C"
end

debug.getregistry = nil
function debug.setmetatable(value, mt)
  if type(value) == "userdata" then error("debug.setmetatable: userdata metatables are fixed", 2) end
  return d_setmetatable(value, mt)
end
function debug.getupvalue(f, n)
  if native(f) then return nil end
  return d_getupvalue(f, n)
end
function debug.setupvalue(f, n, v)
  if native(f) then return nil end
  return d_setupvalue(f, n, v)
end
function debug.getlocal(a, b, c)
  if type(a) == "thread" then
    if type(b) == "number" and native_level(a, b) then return nil end
    return d_getlocal(a, b, c)
  end
  if type(a) == "number" then
    if native_level(nil, a) then return nil end
    -- Not a tail call: the level is counted from this wrapper's frame.
    local name, value = d_getlocal(a + 1, b)
    return name, value
  end
  return d_getlocal(a, b)
end
function debug.setlocal(a, b, c, d)
  if type(a) == "thread" then
    if native_level(a, b) then return nil end
    return d_setlocal(a, b, c, d)
  end
  if native_level(nil, a) then return nil end
  local name = d_setlocal(a + 1, b, c)
  return name
end
)lua";

}  // namespace Korvane::Lua::detail
