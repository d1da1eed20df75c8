# Run after the framework's helper has written the LV2 bundle's Turtle:
#   cmake -DTURTLE=.../dsp.ttl -P DropEmptyLv2Addresses.cmake
#
# The maker has no web site and no e-mail address, and the helper writes each
# as the empty URI <>, which a Turtle reader resolves to the file itself: hosts
# then show the plug-in's own dsp.ttl as its maker's address. A field with
# nothing to say is left out instead.
file(READ "${TURTLE}" turtle)
string(REGEX REPLACE "[ \t]*foaf:(homepage|mbox) <> ;\n" "" cleaned "${turtle}")
if(NOT cleaned STREQUAL turtle)
    file(WRITE "${TURTLE}" "${cleaned}")
endif()
