-- A new session holding one mono track "DI" with one region of SAMPLES
-- samples at the start, whose audio file the harness fills with the
-- recording afterwards: Ardour's Lua has no headless file import, so the
-- region is bounced from the empty track. Then Gravelhound is inserted and
-- its knobs turned while the engine runs, as a user turns them, and the
-- session is saved and closed.
--
-- Environment: SESSION_DIR, SESSION_NAME, SAMPLES, PLUGIN (its name or URI),
-- PLUGIN_TYPE, HARNESS (this folder), and KNOBS, a list such as
-- "0=0.7272727,8=1" of knob keys and values (plugin_knobs.lua), or LANE, a
-- list such as "0:0,48000:0,144000:1" of sample positions and values for an
-- automation lane on the knob LANE_KNOB.

dofile (os.getenv ("HARNESS") .. "/plugin_knobs.lua")

local dir, name = os.getenv ("SESSION_DIR"), os.getenv ("SESSION_NAME")
local samples = tonumber (os.getenv ("SAMPLES"))

AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:set_sample_rate (48000)
assert (AudioEngine:start (false) == 0, "the audio engine does not start")

local session = create_session (dir, name, 48000)
assert (session, "no session")

local track = session:new_audio_track (1, 2, nil, 1, "DI", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true):front ()
local region = track:bounce_range (0, samples, ARDOUR.InterThreadInfo (), ARDOUR.LuaAPI.nil_proc (), false, "dry", false)
assert (not region:isnil (), "no region")
track:playlist ():add_region (region, Temporal.timepos_t (0), 1, false, 0, 0, false)
region:to_audioregion ():set_fade_in_active (false)
region:to_audioregion ():set_fade_out_active (false)
-- A range over the recording, which the harness turns into the session range
-- that Ardour's export tool covers: Lua can add ranges but not that one.
session:locations ():add_range (Temporal.timepos_t (0), Temporal.timepos_t (samples))
print ("recording file", region:source (0):to_filesource ():path ())

local plugin = ARDOUR.LuaAPI.new_plugin (session, os.getenv ("PLUGIN"), plugin_type (), "")
assert (not plugin:isnil (), "Gravelhound is not among Ardour's plug-ins")
assert (track:add_processor_by_index (plugin, 0, nil, true) == 0, "the plug-in does not go on the track")

-- The plug-in runs for a while before the knobs move, as in a user's session.
ARDOUR.LuaAPI.usleep (300000)

for key, value in string.gmatch (os.getenv ("KNOBS") or "", "([%w_]+)=([%d.]+)") do
  set_knob (plugin, key, tonumber (value))
  print (string.format ("turned %s %.9g", key, get_knob (plugin, key)))
end

local lane = os.getenv ("LANE") or ""
if lane ~= "" then
  local control = knob_control (plugin, os.getenv ("LANE_KNOB"))
  local list = control:alist ()
  list:clear_list ()
  for position, value in string.gmatch (lane, "(%d+):([%d.]+)") do
    list:add (Temporal.timepos_t (tonumber (position)), tonumber (value), false, true)
  end
  control:set_automation_state (ARDOUR.AutoState.Play)
end

ARDOUR.LuaAPI.usleep (300000)
session:save_state ("", false, false, false, false, false)
close_session ()
