#!/usr/bin/python3
"""The embedded fonts draw every character the page's texts use: each character of the page's
sources (comments and tests left out) and of the German texts the commands answer with lies in
a face's unicode-range and in that face's character map. The faces keep the weight axis
(100 to 900) and the features the styles switch on."""

import json
import re
import sys
from pathlib import Path

ROOT = Path(sys.argv[1]).resolve()
sys.path.insert(0, str(ROOT / "tools"))
import subset_fonts  # noqa: E402
from fontTools.ttLib import TTFont  # noqa: E402

# Not in the font at all: the system's fallback font draws them.
FALLBACK = {"\u238b"}  # ⎋, the Escape key's symbol


def page_characters():
    chars = {}
    for path in sorted((ROOT / "ui" / "src").rglob("*")):
        if path.suffix not in (".ts", ".tsx", ".css") or ".test." in path.name:
            continue
        text = re.sub(r"/\*.*?\*/", "", path.read_text(), flags=re.S)
        text = re.sub(r"(?m)(^|[^:\\])//.*$", r"\1", text)
        for ch in text:
            if ord(ch) >= 0x20:
                chars.setdefault(ch, path.relative_to(ROOT))
    return chars


def contract_characters():
    chars = {}

    def walk(value, path):
        if isinstance(value, str):
            for ch in value:
                if ord(ch) >= 0x20:
                    chars.setdefault(ch, path.relative_to(ROOT))
        elif isinstance(value, dict):
            for item in value.values():
                walk(item, path)
        elif isinstance(value, list):
            for item in value:
                walk(item, path)

    for path in sorted((ROOT / "contract" / "commands").glob("*.json")):
        walk(json.loads(path.read_text()), path)
    return chars


def main():
    faces = [(TTFont(path), points, path) for path, points in subset_fonts.font_faces()]
    failures = []
    wanted = {**contract_characters(), **page_characters()}
    for ch, source in sorted(wanted.items()):
        if ch in FALLBACK:
            continue
        face = next((f for f in faces if ord(ch) in f[1]), None)
        if face is None:
            failures.append(f"{ch!r} U+{ord(ch):04X} ({source}) is in no face's unicode-range")
        elif ord(ch) not in face[0].getBestCmap():
            failures.append(f"{ch!r} U+{ord(ch):04X} ({source}) is missing in {face[2].name}")
    for font, _, path in faces:
        axes = [(a.axisTag, a.minValue, a.maxValue) for a in font["fvar"].axes]
        if axes != [("wght", 100, 900)]:
            failures.append(f"{path.name}: axes {axes}, not the weight axis 100 to 900")
    latin = next(f for f in faces if ord("a") in f[1])[0]
    features = {r.FeatureTag for r in latin["GSUB"].table.FeatureList.FeatureRecord}
    for tag in subset_fonts.FEATURES:
        if tag not in features:
            failures.append(f"the Latin face lost the feature {tag}")
    for line in failures:
        print("FAIL:", line)
    if not failures:
        print(f"page fonts: {len(wanted)} characters covered")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
