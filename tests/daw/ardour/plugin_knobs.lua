-- The plug-in's knobs as Ardour holds them, for the session scripts: one of
-- the plug-in's own controls, by index, in both formats (a VST3 parameter,
-- or an LV2 control port). A VST3's value is normalised and an LV2's plain,
-- as each format's host sends it.
--
-- Environment: PLUGIN_TYPE, "VST3" or "LV2", and PLUGIN, the plug-in's name
-- (VST3) or URI (LV2).

local lv2 = os.getenv ("PLUGIN_TYPE") == "LV2"

function plugin_type ()
  return lv2 and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
end

-- Ardour numbers a VST3's automation by parameter and an LV2's by port: the
-- parameters' control ports come after the four audio ports.
function knob_control (plugin, key)
  local number = tonumber (key) + (lv2 and 4 or 0)
  return plugin:to_insert ():to_automatable ():automation_control (
      Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, number), false)
end

function set_knob (plugin, key, value)
  assert (ARDOUR.LuaAPI.set_processor_param (plugin, tonumber (key), value), "knob " .. key)
end

function get_knob (plugin, key)
  return ARDOUR.LuaAPI.get_processor_param (plugin, tonumber (key), true)
end
