#!/usr/bin/env python3
"""Writes the seed corpus of the state-restore fuzzer: state blobs as the
plug-in saves them (the framework's binary XML wrapper: the magic number
0x21324356 and the text's length, little-endian, then the XML and a zero
byte), and damaged ones of the kinds a host or a broken project file could
hand over. Beside them the folder keeps states that long fuzzing runs found
(poison-*.state: names spelt with overlong UTF-8; deeper-on-save.state: a cut
and damaged state whose entities hid a level, so that the plug-in saved what
it then refused), committed as they were found.

    python3 fuzz/make_seed_corpus.py fuzz/corpus/state
"""

import os
import struct
import sys

DEFAULTS = [("Fuzz", "0.0"), ("BPMMode", "0.0"), ("BPM", "120.0"), ("BPM_Host", "0.0"),
            ("Tone", "4.460000038146973"), ("Bass", "0.0"), ("Gate", "0.0"),
            ("Bias", "2.599999904632568"), ("GlassyCleans", "0.0")]
MAXIMA = [("Fuzz", "11.0"), ("BPMMode", "1.0"), ("BPM", "500.0"), ("BPM_Host", "1.0"),
          ("Tone", "11.0"), ("Bass", "11.0"), ("Gate", "11.0"), ("Bias", "10.0"),
          ("GlassyCleans", "1.0")]


def xml(params, root="PARAMETERS"):
    body = "".join('<PARAM id="%s" value="%s"/>' % p for p in params)
    return '<?xml version="1.0" encoding="UTF-8"?> <%s>%s</%s>' % (root, body, root)


def wrapped(text):
    data = text if isinstance(text, bytes) else text.encode("utf-8")
    return struct.pack("<II", 0x21324356, len(data)) + data + b"\0"


SEEDS = {
    "defaults": wrapped(xml(DEFAULTS)),
    "maxima": wrapped(xml(MAXIMA)),
    "some-missing-one-unknown": wrapped(xml([("Fuzz", "7.5"), ("Volume", "3"), ("Tone", "loud")])),
    "out-of-range": wrapped(xml([("Fuzz", "-5"), ("Bias", "1e30"), ("BPM", "12000"), ("Gate", "nan")])),
    "other-root": wrapped(xml(DEFAULTS, root="SOMETHINGELSE")),
    "truncated": wrapped(xml(DEFAULTS))[:60],
    "plain-xml": xml(MAXIMA).encode("utf-8"),
    "length-beyond-the-data": struct.pack("<II", 0x21324356, 0xFFFFFFF0) + b"<PARAMETERS/>",
    "empty": b"",
    # Kinds of damage that once crashed, hung or misled the reader.
    "not-utf8": wrapped(b"<A>\xff"),
    "instruction-inside-element": wrapped('<PARAMETERS><PARAM id="Fuzz" value="3.0"/><?pi?> text</PARAMETERS>'),
    "attribute-named-twice": wrapped('<PARAMETERS><PARAM id="Fuzz" value="3.0" value="5.0"/></PARAMETERS>'),
    "not-a-number": wrapped(xml([("Gate", "nan")])),
    "long-exponent": wrapped(xml([("Tone", "4.46e0000000000999999999")])),
    # The reader takes everything from an '&' to the next ';' as one entity,
    # quotes and closing tags included, and parses one in text that begins
    # with '<' as markup: texts it nests deeper than they seem to.
    "entity-swallowing-a-close": wrapped('<PARAMETERS><PARAM id="Fuzz&" value="1"/></x>;"><PRS><PA/></PRS></PARAMETERS>'),
    "entity-holding-markup": wrapped('<PARAMETERS>&<P><Q></Q></Q></P>;<PRS><PA/></PRS></PARAMETERS>'),
    # The framework makes room for the size a binary value states before it
    # reads the value: a negative one ended every host.
    "binary-stating-a-negative-size": wrapped('<PARAMETERS base64:a="-1."/>'),
}

if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_seed_corpus.py DIRECTORY")
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(sys.argv[1], name + ".state"), "wb") as f:
            f.write(data)
