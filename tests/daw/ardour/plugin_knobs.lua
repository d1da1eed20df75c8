-- The plug-in's knobs as Ardour holds them, for the session scripts. A VST3
-- parameter is one of the plug-in's own controls, by index; this plug-in's
-- LV2 parameters are properties (patch:writable), which Ardour holds as
-- property controls named "property-" and the parameter's URI, and turns by
-- sending patch:Set messages.
--
-- Environment: PLUGIN_TYPE, "VST3" or "LV2", and PLUGIN, the plug-in's name
-- (VST3) or URI (LV2). A knob's key is its index for
-- a VST3 and its parameter ID for an LV2; its value is normalised for a VST3
-- and plain for an LV2, as each format's host sends it.

local lv2 = os.getenv ("PLUGIN_TYPE") == "LV2"

function plugin_type ()
  return lv2 and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
end

function knob_control (plugin, key)
  local automatable = plugin:to_insert ():to_automatable ()
  if not lv2 then
    return automatable:automation_control (
        Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, tonumber (key)), false)
  end
  -- The property's URI is the plug-in's, a colon and the parameter's ID.
  local name = "property-" .. os.getenv ("PLUGIN") .. ":" .. key
  for _, param in ipairs (automatable:all_automatable_params ():table ()) do
    local control = automatable:automation_control (param, false)
    if control:name () == name then
      return control
    end
  end
  error ("no knob " .. key)
end

function set_knob (plugin, key, value)
  if lv2 then
    knob_control (plugin, key):set_value (value, PBD.GroupControlDisposition.NoGroup)
  else
    assert (ARDOUR.LuaAPI.set_processor_param (plugin, tonumber (key), value), "knob " .. key)
  end
end

function get_knob (plugin, key)
  if lv2 then
    return knob_control (plugin, key):get_value ()
  end
  return ARDOUR.LuaAPI.get_processor_param (plugin, tonumber (key), true)
end
