-- Reopens a session made by create_session.lua and prints the values of the
-- knobs listed in KEYS as Ardour restored them.

dofile (os.getenv ("HARNESS") .. "/plugin_knobs.lua")

local dir, name = os.getenv ("SESSION_DIR"), os.getenv ("SESSION_NAME")

AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:set_sample_rate (48000)
assert (AudioEngine:start (false) == 0, "the audio engine does not start")

local session = load_session (dir, name)
assert (session, "the session does not load")

local plugin = session:route_by_name ("DI"):nth_plugin (0)
assert (not plugin:isnil () and plugin:display_name () == "Gravelhound", "the plug-in is not on the track")
-- The plug-in runs for a moment first, as in a session a user opens: an LV2
-- tells its host its parameters' values from its run.
ARDOUR.LuaAPI.usleep (500000)

for key in string.gmatch (os.getenv ("KEYS"), "[%w_]+") do
  print (string.format ("parameter %s %.9g", key, get_knob (plugin, key)))
end

close_session ()
