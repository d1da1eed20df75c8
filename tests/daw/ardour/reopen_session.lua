-- Reopens a session made by create_session.lua and prints the plug-in's
-- parameter values as Ardour restored them.

local dir, name = os.getenv ("SESSION_DIR"), os.getenv ("SESSION_NAME")

AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:set_sample_rate (48000)
assert (AudioEngine:start (false) == 0, "the audio engine does not start")

local session = load_session (dir, name)
assert (session, "the session does not load")

local plugin = session:route_by_name ("DI"):nth_plugin (0)
assert (not plugin:isnil () and plugin:display_name () == "Gravelhound", "the plug-in is not on the track")
for index = 0, 9 do
  print (string.format ("parameter %d %.9g", index, ARDOUR.LuaAPI.get_processor_param (plugin, index, true)))
end

close_session ()
