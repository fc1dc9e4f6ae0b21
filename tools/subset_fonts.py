#!/usr/bin/python3
"""Cuts the page's embedded fonts down to what the page uses and writes them back in place:
per @font-face of ui/src/styles/base.css, the face's unicode-range, the weight axis only (the
optical-size axis pinned at its default, 14), and the default layout features plus those the
styles switch on (font-variant-numeric: tabular-nums, font-feature-settings "cv01", "ss03").
Run again after replacing a font file with a new release; running it on its own output
changes nothing that matters. Needs Debian's fonttools and python3-brotli."""

import io
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
STYLES = ROOT / "ui" / "src" / "styles" / "base.css"
FEATURES = ["tnum", "cv01", "ss03"]
PINNED_AXES = {"opsz": 14}


def font_faces(css_text=None):
    """(font file path, set of code points of its unicode-range) per @font-face."""
    css_text = STYLES.read_text() if css_text is None else css_text
    faces = []
    for block in re.findall(r"@font-face\s*{([^}]*)}", css_text):
        url = re.search(r'url\("([^"]+)"\)', block).group(1)
        ranges = re.search(r"unicode-range:([^;]*);", block).group(1)
        points = set()
        for part in ranges.split(","):
            lo, _, hi = part.strip().removeprefix("U+").partition("-")
            points.update(range(int(lo, 16), int(hi or lo, 16) + 1))
        faces.append(((STYLES.parent / url).resolve(), points))
    return faces


def subset(path, points):
    from fontTools import subset as ftsubset
    from fontTools.ttLib import TTFont
    from fontTools.varLib import instancer

    font = TTFont(path)
    axes = {a.axisTag for a in font["fvar"].axes} if "fvar" in font else set()
    pinned = {tag: value for tag, value in PINNED_AXES.items() if tag in axes}
    if pinned:
        # The subsetter needs the pinned font read afresh (its lazy gvar misses glyphs).
        buffer = io.BytesIO()
        instancer.instantiateVariableFont(font, pinned).save(buffer)
        buffer.seek(0)
        font = TTFont(buffer)
    options = ftsubset.Options()
    options.flavor = "woff2"
    options.layout_features = list(options.layout_features) + FEATURES
    subsetter = ftsubset.Subsetter(options)
    subsetter.populate(unicodes=sorted(points))
    subsetter.subset(font)
    font.flavor = "woff2"
    font.save(path)


def main():
    for path, points in font_faces():
        before = path.stat().st_size
        subset(path, points)
        print(f"{path.relative_to(ROOT)}: {before:,} -> {path.stat().st_size:,} bytes")


if __name__ == "__main__":
    sys.exit(main())
