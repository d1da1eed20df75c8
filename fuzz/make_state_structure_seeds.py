#!/usr/bin/env python3
"""Writes the seeds of the state-structure fuzzer (fuzz/corpus/state-structure):
recipes for states of the plug-in's own shape and of a few shapes it never
writes, each kept small or shallow, so that the fuzzer grows them itself.

A recipe is the numbers StateStructureFuzzer.cpp asks for, in its order, each
a little-endian field as wide as its range needs; the functions below follow
the harness's own, one for one.

    make_state_structure_seeds.py
"""

import seed_folder

DEEPEST, WIDEST, LONGEST = 100000, 4096, 100000
NAMES = ["a", "PARAM", "PARAMETERS", "A", "x-y.z:w_v", "JUCEPrivateData", "Bypass"]
ALPHABETS = ["x", "8.0", "1e9", "-0123456789", "entities", "utf-8", "white space", "nan"]
PARAMETERS = ["Fuzz", "BPMMode", "BPM", "BPM_Host", "Tone", "Bass", "Gate", "Bias", "GlassyCleans"]
CARRIERS = ["bare", "bank", "wrapper", "preset"]
VALUES = ["int", "bool", "double", "int64", "string", "binary", "arrays"]


class Recipe:
    def __init__(self):
        self.bytes = b""

    def up_to(self, most, value):
        assert 0 <= value <= most
        width = 1 if most <= 0xFF else 2 if most <= 0xFFFF else 4
        self.bytes += value.to_bytes(width, "little")

    def size_up_to(self, most, value):
        bits = value.bit_length()
        self.up_to(most.bit_length(), bits)
        self.up_to(most, value)

    def name(self, name):
        """A name from the harness's list, or "long:K" for 2**K letters."""
        if name.startswith("long:"):
            self.up_to(len(NAMES), len(NAMES))
            self.up_to(16, int(name[5:]))
        else:
            self.up_to(len(NAMES), NAMES.index(name))

    def text(self, alphabet="8.0", length=0):
        self.up_to(len(ALPHABETS) - 1, ALPHABETS.index(alphabet))
        self.size_up_to(LONGEST, length)

    def attributes(self, count=0, one_name=False, alphabet="x", length=1):
        self.size_up_to(WIDEST, count)
        self.up_to(1, one_name)
        self.text(alphabet, length)

    def parameters(self, *elements):
        """Real PARAM elements: (id, alphabet, length) each."""
        self.up_to(3, len(elements))
        for element in elements:
            self.parameter(*element)

    def parameter(self, id, alphabet="8.0", length=3):
        self.up_to(len(PARAMETERS) - 1, PARAMETERS.index(id))
        self.text(alphabet, length)

    def piece(self, name="a", depth=0, width=0, copies=1, attributes=(), innermost=None):
        self.name(name)
        self.size_up_to(DEEPEST, depth)
        self.size_up_to(WIDEST, width)
        self.size_up_to(WIDEST, copies)
        self.attributes(*attributes)
        self.up_to(1, innermost is not None)
        if innermost is not None:
            self.parameter(*innermost)

    def properties(self, count=0, one_name=False, kind="bool", length=0, alphabet="x"):
        self.size_up_to(WIDEST, count)
        self.up_to(1, one_name)
        self.up_to(len(VALUES) - 1, VALUES.index(kind))
        if kind == "string":
            self.text(alphabet, length)
        else:
            self.size_up_to(LONGEST, length)


def state(carrier, root="PARAMETERS", root_attributes=(), pieces=(), after=(), tree=None):
    """pieces: (PARAM elements before it, piece arguments) each; tree: the
    private data's arguments, or None for no trailer."""
    recipe = Recipe()
    recipe.up_to(3, CARRIERS.index(carrier))
    recipe.name(root)
    recipe.attributes(*root_attributes)
    recipe.up_to(4, len(pieces))
    for before, piece in pieces:
        recipe.parameters(*before)
        recipe.piece(**piece)
    recipe.parameters(*after)
    recipe.up_to(1, tree is not None)
    if tree is not None:
        private_data(recipe, **tree)
    return recipe.bytes


def private_data(recipe, type="JUCEPrivateData", bypass=1, own=(), kind="a", theirs=(), depth=0, width=0):
    """bypass: 0 none, 1 off, 2 on."""
    recipe.name(type)
    recipe.up_to(2, bypass)
    recipe.properties(*own)
    recipe.name(kind)
    recipe.properties(*theirs)
    recipe.size_up_to(DEEPEST, depth)
    recipe.size_up_to(WIDEST, width)


PLUGIN_OWN = (("Fuzz", "8.0", 3), ("Tone", "8.0", 3), ("Bias", "8.0", 3))

SEEDS = {
    # What the module saves: its values in the wrapper, Bypass off after them.
    "own-save.bin": state("wrapper", after=PLUGIN_OWN, tree={}),
    # The plug-in's values below a shallow nest of foreign elements.
    "shallow-nest.bin": state("wrapper", pieces=[((), dict(depth=50))], after=(("Fuzz", "8.0", 3),), tree={}),
    # A root with a row of a thousand foreign PARAM elements.
    "wide-root.bin": state("bare", pieces=[((), dict(name="PARAM", width=1000, attributes=(2, False, "x", 1)))],
                           after=PLUGIN_OWN),
    # A value of 10 KB of digits, and one of entities.
    "long-values.bin": state("bank", pieces=[((("Fuzz", "8.0", 10000),), dict(width=1, attributes=(1, False, "entities", 10000)))]),
    # An element with five hundred attributes, and a long root name.
    "many-attributes.bin": state("bare", root="long:8",
                                 pieces=[((), dict(name="A", width=1, attributes=(500, False, "utf-8", 4)))], after=PLUGIN_OWN),
    # A .vstpreset whose private data holds strings and a small tree.
    "preset-private-tree.bin": state("preset", after=PLUGIN_OWN,
                                     tree=dict(own=(100, False, "string", 20, "utf-8"), depth=1, width=10)),
    # Private data holding arrays in arrays, and no Bypass.
    "private-arrays.bin": state("wrapper", after=PLUGIN_OWN, tree=dict(bypass=0, own=(1, False, "arrays", 10))),
    # Some of everything at once.
    "mixed.bin": state("preset", root_attributes=(3, False, "1e9", 5),
                       pieces=[((("Tone", "8.0", 3),), dict(depth=20, width=100, copies=3, attributes=(4, False, "x", 100),
                                                            innermost=("Fuzz", "8.0", 3))),
                               ((), dict(name="x-y.z:w_v", width=200, attributes=(1, True, "white space", 50)))],
                       after=PLUGIN_OWN, tree=dict(bypass=2, own=(10, False, "binary", 100), depth=4, width=50)),
}


def main():
    seed_folder.write("state-structure", SEEDS)


if __name__ == "__main__":
    main()
