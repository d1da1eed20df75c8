"""Writes a seed generator's seeds into its folder of fuzz/corpus/."""

import os

HERE = os.path.dirname(os.path.abspath(__file__))


def write(corpus, seeds):
    """seeds: file name to bytes."""
    folder = os.path.join(HERE, "corpus", corpus)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
