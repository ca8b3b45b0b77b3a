#!/usr/bin/env python3
"""Checks where the location scenes' items stand, from what is drawn.

    scene_placement.py RSVG_CONVERT DEFINITION FILES ART MAP

DEFINITION is the assembled game definition (ini/Quillmarch.xml with its
parts put in); FILES the folder the definition's file names are relative to
(the built data); ART the scenes' sources (data/art/scenes); MAP the map's
source (data/art/world/map_background.svg). Every copy of the picture group
"locations" in the definition is checked: for each location and each layer
L, the items shown with it are those of layers 1 to L (the lower layers'
items stand in L's picture as bought). An item's area is the opaque part
(alpha of at least one half) of its built picture, put at its widget's
place; the path's, the water's and the far buildings' areas are the opaque
part of the layer source's elements "path", "water" and "buildings",
rasterised alone. An item's foot is the lowest opaque pixel of each of its
columns that reaches within a few pixels of its lowest row: where it stands.
It fails when two items shown together share a pixel, when an item shares
one with the path, when the path runs into the water, when an item stands
in the water (unless its source says it is made for the water,
data-footing="water": a boat, a bridge) or in a far building.

On the map, each road (the elements "road_<from>_<to>", their whole course,
dashes or not) must run on the land (the elements "land_<n>") and off the
mountain symbols (the element "mountains").
"""
import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

SVG = "{http://www.w3.org/2000/svg}"
OPAQUE = 128
# The foot: the column bottoms this many rows above the lowest row at most.
FOOT_ROWS = 3
# A foot stands in an area when the area covers the point this many rows
# above it too: an item on the far edge of a lake, or on a roof, stands
# behind or on it, not in it.
STANDING_DEPTH = 2


def read_alpha(path):
    """The picture's alpha as (w, h, rows of bytes); RGB pictures are opaque."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, w, h, channels = 8, [], 0, 0, 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            channels = {6: 4, 2: 3}.get(ctype, 0)
            if depth != 8 or not channels or interlace:
                raise ValueError(f"{path}: only 8-bit RGB(A), not interlaced (depth {depth}, type {ctype})")
        elif kind == b"IDAT":
            idat.append(body)
        pos += 12 + n
    raw = zlib.decompress(b"".join(idat))
    stride, bpp = w * channels, channels
    prev = bytearray(stride)
    rows, i = [], 0
    for _ in range(h):
        f = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        if f == 1:
            for x in range(bpp, stride):
                line[x] = (line[x] + line[x - bpp]) & 255
        elif f == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, prev))
        elif f == 3:
            for x in range(stride):
                left = line[x - bpp] if x >= bpp else 0
                line[x] = (line[x] + ((left + prev[x]) >> 1)) & 255
        elif f == 4:
            for x in range(stride):
                a = line[x - bpp] if x >= bpp else 0
                b = prev[x]
                c = prev[x - bpp] if x >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line[3::4]) if channels == 4 else b"\xff" * w)
        prev = line
    return w, h, rows


def mask(path, dx=0, dy=0):
    """The opaque pixels of a picture, moved by (dx, dy): {y: set of x}."""
    w, h, rows = read_alpha(path)
    out = {}
    for y, row in enumerate(rows):
        xs = {x + dx for x, a in enumerate(row) if a >= OPAQUE}
        if xs:
            out[y + dy] = xs
    return out, (w, h)


def meet(a, b):
    """Pixels two masks share: (count, one of them)."""
    n, where = 0, None
    for y, xs in a.items():
        both = xs & b.get(y, set())
        if both:
            n += len(both)
            where = where or (min(both), y)
    return n, where


def elements_mask(svg_path, wanted, tmp, plain_strokes=False):
    """The opaque pixels of the elements of an SVG whose ids wanted(id)
    accepts, drawn alone (in their order, with the picture's definitions and
    style) at full opacity on the picture's canvas; None if there is none.
    plain_strokes draws dashed lines whole."""
    tree = ET.parse(svg_path)
    root = tree.getroot()
    found = [e for e in root.iter() if e.get("id") is not None and wanted(e.get("id"))]
    if not found:
        return None
    keep = ET.Element(root.tag, {k: v for k, v in root.attrib.items()})
    for child in root:
        if child.tag in (SVG + "defs", SVG + "style"):
            keep.append(child)
    for element in found:
        element.attrib.pop("opacity", None)
        element.set("fill-opacity", "1")
        if plain_strokes:
            for e in element.iter():
                e.attrib.pop("stroke-dasharray", None)
                e.attrib.pop("stroke-opacity", None)
        keep.append(element)
    alone = os.path.join(tmp, "alone.svg")
    ET.ElementTree(keep).write(alone, encoding="utf-8", xml_declaration=True)
    png = os.path.join(tmp, "alone.png")
    subprocess.run([RSVG, "--output", png, alone], check=True)
    return mask(png)[0]


def element_mask(svg_path, element_id, tmp):
    """The opaque pixels of one element of a scene's layer source."""
    return elements_mask(svg_path, lambda i: i == element_id, tmp)


def foot(m):
    """Where an item stands: the lowest opaque pixel of each column that
    reaches within FOOT_ROWS of its lowest row."""
    if not m:
        return []
    lowest = {}
    for y, xs in m.items():
        for x in xs:
            if y > lowest.get(x, -1):
                lowest[x] = y
    bottom = max(lowest.values())
    return sorted((x, y) for x, y in lowest.items() if y >= bottom - FOOT_ROWS)


def standing_in(feet, area):
    """The foot's points that stand in an area: (count, one of them)."""
    inside = [(x, y) for x, y in feet
              if x in area.get(y, set()) and x in area.get(y - STANDING_DEPTH, set())]
    return len(inside), (inside[0] if inside else None)


def footing(art, loc, name):
    """Where an item is made to stand, from its source: "water" or "land";
    None when it has no source."""
    source = os.path.join(art, loc, name + ".svg")
    if not os.path.exists(source):
        return None
    return ET.parse(source).getroot().get("data-footing", "land")


def check_map(source, tmp, problems):
    """The map's roads against its water and its mountains; answers how many
    roads it checked."""
    land = elements_mask(source, lambda i: i.startswith("land_"), tmp)
    mountains = elements_mask(source, lambda i: i == "mountains", tmp)
    root = ET.parse(source).getroot()
    roads = [e.get("id") for e in root.iter() if (e.get("id") or "").startswith("road_")]
    for what, found in (("no elements 'land_<n>'", land), ("no element 'mountains'", mountains),
                        ("no elements 'road_<from>_<to>'", roads)):
        if not found:
            problems.append(f"{source}: {what}")
    if not land or not mountains:
        return 0
    for road in roads:
        course = elements_mask(source, lambda i: i == road, tmp, plain_strokes=True)
        name = road[len("road_"):]
        if not course:
            problems.append(f"map: the road {name} draws nothing")
            continue
        wet = [(x, y) for y, xs in course.items() for x in xs if x not in land.get(y, set())]
        if wet:
            problems.append(f"map: the road {name} crosses the water ({len(wet)} pixels, at {min(wet)})")
        n, at = meet(course, mountains)
        if n:
            problems.append(f"map: the road {name} runs over the mountains ({n} pixels, at {at})")
    return len(roads)


def number(widget, name):
    return int(float(widget.get(name, "0")))


def main():
    global RSVG
    RSVG, definition, files, art, map_source = sys.argv[1:6]
    root = ET.parse(definition).getroot()
    # Resource name -> file, from the scene store's picture lists.
    resources = {}
    for param in root.iter("param"):
        value = param.get("value", "")
        if value.lower().endswith(".png"):
            resources[param.get("name", "").lower()] = value.replace("\\", "/")
    groups = [g for g in root.iter("widget") if g.get("name") == "locations" and g.get("type") == "group_widget"]
    if not groups:
        print(f"{definition}: no picture group 'locations'")
        return 1
    problems, checked = [], set()
    masks = {}
    with tempfile.TemporaryDirectory() as tmp:
        for group in groups:
            for location in group.find("widgets"):
                loc = location.get("name")
                shown = []
                for layer in location.find("widgets"):
                    lname = layer.get("name")
                    items = [w for w in layer.iter("widget") if w.get("type") == "QuillmarchMagicItem"]
                    for item in items:
                        image = next(w for w in item.iter("widget") if w.get("name") == "unlocked")
                        file = resources[image.get("resourcename").lower()]
                        key = (file, number(item, "anchor_left"), number(item, "anchor_top"))
                        if key not in masks:
                            m, (w, h) = mask(os.path.join(files, file), key[1], key[2])
                            if (w, h) != (number(image, "width"), number(image, "height")):
                                problems.append(f"{loc}/{lname}/{item.get('name')}: picture {w} x {h}, widget "
                                                f"{image.get('width')} x {image.get('height')}")
                            masks[key] = m
                        where = footing(art, loc, item.get("name"))
                        if where is None:
                            problems.append(f"{loc}/{lname}/{item.get('name')}: no source in {art}")
                        shown.append((f"{lname}/{item.get('name')}", masks[key], key, where))
                    # The same layer with the same items in the same places is checked once.
                    seen = (loc, lname, tuple(k for _, _, k, _ in shown))
                    if seen in checked:
                        continue
                    checked.add(seen)
                    source = os.path.join(art, loc, lname + ".svg")
                    path = element_mask(source, "path", tmp)
                    water = element_mask(source, "water", tmp)
                    buildings = element_mask(source, "buildings", tmp)
                    if path is None:
                        problems.append(f"{source}: no element 'path'")
                        continue
                    if not sum(len(xs) for xs in path.values()):
                        problems.append(f"{source}: the path draws nothing")
                    if water:
                        n, at = meet(path, water)
                        if n:
                            problems.append(f"{loc}/{lname}: the path runs into the water ({n} pixels, at {at})")
                    for k, (name, m, _, where) in enumerate(shown):
                        if not sum(len(xs) for xs in m.values()):
                            problems.append(f"{loc}/{name}: draws nothing")
                        n, at = meet(m, path)
                        if n:
                            problems.append(f"{loc}/{lname}: {name} stands on the path ({n} pixels, at {at})")
                        feet = foot(m)
                        if water and where != "water":
                            n, at = standing_in(feet, water)
                            if n:
                                problems.append(f"{loc}/{lname}: {name} stands in the water "
                                                f"({n} of its {len(feet)} foot pixels, at {at})")
                        if buildings:
                            n, at = standing_in(feet, buildings)
                            if n:
                                problems.append(f"{loc}/{lname}: {name} stands in a far building "
                                                f"({n} of its {len(feet)} foot pixels, at {at})")
                        for other, om, _, _ in shown[k + 1:]:
                            n, at = meet(m, om)
                            if n:
                                problems.append(f"{loc}/{lname}: {name} meets {other} ({n} pixels, at {at})")
        roads = check_map(map_source, tmp, problems)
    for p in dict.fromkeys(problems):
        print(p)
    print(f"{len(checked)} layers and {roads} roads checked, {len(dict.fromkeys(problems))} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
