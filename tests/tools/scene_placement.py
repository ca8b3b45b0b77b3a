#!/usr/bin/env python3
"""Checks where the location scenes' items stand, from what is drawn.

    scene_placement.py RSVG_CONVERT DEFINITION FILES ART MAP DATA

DEFINITION is the assembled game definition (ini/Quillmarch.xml with its
parts put in); FILES the folder the definition's file names are relative to
(the built data); ART the scenes' sources (data/art/scenes); MAP the map's
source (data/art/world/map_background.svg); DATA the data's sources
(data/). Pictures are named by the definition and by the resource lists
beside it (../resources/*.xml). Every copy of the picture group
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
mountain symbols (the element "mountains"); and nothing the map draws (its
elements marked data-item: trees, mountains, the ship...) may lie under the
ribbon that carries a place's name (the element "ribbon" of the place's
pictures, whose sources lie beside the map's, where the definition puts the
place on its screen), where it would show in part around it. Nor may it
come within BAR_MARGIN pixels of a place's progress bar (the place's bar
controls and its pictures named "bar...").

On every screen, nothing drawn over a frame of a picture of the same
screen may share a pixel with it: a button's face (its normal and lit
pictures, opaque part), a picture's opaque part, a text's ink. A frame is
the element "frame" of the picture's source, rasterised alone at the size
of the picture's widget; it counts for what is drawn after it, unless a
photograph of the whole screen comes between; the whole-screen pictures a
screen's code chooses while it plays (the bonus round's background, the big
mosaic) are listed in CHOSEN_PICTURES. A text is the string of the
language beside the definition (../lang/default.lng) that its widget
names, drawn with the built font its widget names (the atlas and glyph
table of the resource lists) as the text widget lays it out. A built
picture's source is the SVG the data build's lists (DATA/*.cmake,
DATA/CMakeLists.txt) make it from, or else the one of its name under
DATA/art.

Each board's clue (the factory "digit<rows>_<cols>") must hold the widest
number a line of that board can show on its plate; wherever a screen
shows a clue's strike (the factory's "cross" picture), a plate and a
number must lie under it in its group, and the number must stay legible
under the strike (STRUCK_CONTRAST against its plate). Laid out by its
screen's grid definition and cells, two neighbouring clues of a board keep
their numbers a digit and a half of their font apart, or their plates
apart. A text keeps TEXT_MARGIN pixels off a frame it is drawn over, and
so do the texts a screen's code puts in (CHOSEN_TEXTS).
"""
import os
import re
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
    w, h, channels, rows = read_png(path)
    return w, h, [bytes(line[3::4]) if channels == 4 else b"\xff" * w for line in rows]


def read_rgba(path):
    """The picture's pixels as (w, h, rows of (r, g, b, a) tuples)."""
    w, h, channels, rows = read_png(path)
    return w, h, [[tuple(line[x * channels:x * channels + 3]) + ((line[x * 4 + 3],) if channels == 4 else (255,))
                   for x in range(w)] for line in rows]


def read_png(path):
    """An 8-bit RGB or RGBA PNG, not interlaced: (w, h, channels, rows of
    bytes, unfiltered)."""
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
        rows.append(bytes(line))
        prev = line
    return w, h, channels, rows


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


def elements_mask(svg_path, wanted, tmp, plain_strokes=False, box=None, size=None):
    """The opaque pixels of the elements of an SVG that wanted(element)
    accepts, drawn alone (in their order, with the picture's definitions and
    style) at full opacity on the picture's canvas; None if there is none.
    plain_strokes draws dashed lines whole; box (x, y, w, h) draws only that
    part of the canvas, its pixels still counted from the canvas's corner;
    size (w, h) draws the picture at that size."""
    tree = ET.parse(svg_path)
    root = tree.getroot()
    found = [e for e in root.iter() if wanted(e)]
    if not found:
        return None
    keep = ET.Element(root.tag, {k: v for k, v in root.attrib.items()})
    if box:
        keep.set("width", str(box[2]))
        keep.set("height", str(box[3]))
        keep.set("viewBox", " ".join(str(v) for v in box))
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
        # A picture may take its colours from a stylesheet beside it, which
        # the copy does not find: what it paints is drawn in black.
        for e in element.iter():
            for paint in ("fill", "stroke"):
                if f"{paint}-" in e.get("class", "") and e.get(paint) is None:
                    e.set(paint, "#000")
        keep.append(element)
    alone = os.path.join(tmp, "alone.svg")
    ET.ElementTree(keep).write(alone, encoding="utf-8", xml_declaration=True)
    png = os.path.join(tmp, "alone.png")
    scale = ["--width", str(size[0]), "--height", str(size[1])] if size else []
    subprocess.run([RSVG, "--output", png] + scale + [alone], check=True)
    return mask(png, *(box[:2] if box else (0, 0)))[0]


def moved(m, dx, dy):
    return {y + dy: {x + dx for x in xs} for y, xs in m.items()}


def bounds(m):
    """The box around a mask's pixels: (x, y, w, h)."""
    xs = [x for row in m.values() for x in row]
    return min(xs), min(m), max(xs) - min(xs) + 1, max(m) - min(m) + 1


def named(element_id):
    return lambda e: e.get("id") == element_id


def element_mask(svg_path, element_id, tmp):
    """The opaque pixels of one element of a scene's layer source."""
    return elements_mask(svg_path, named(element_id), tmp)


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


def check_ribbons(source, placed, resources, tmp, problems):
    """What the map draws (its elements marked "data-item") against the
    ribbons under the places' names (the element "ribbon" of each place's
    pictures, beside the map's source, where the definition puts them);
    answers how many ribbons it checked."""
    folder = os.path.dirname(source)
    places = [(s, p) for s, p, w, _, _ in placed if w.get("type") == "QuillmarchMapLocation"]
    ribbons = {}
    for screen, path, widget, x, y in placed:
        if widget.get("type") != "image_widget":
            continue
        place = next((p for s, p in places if s == screen and path.startswith(p + "/")), None)
        file = resources.get((widget.get("resourcename") or "").lower())
        if place is None or file is None:
            continue
        picture = os.path.join(folder, os.path.splitext(os.path.basename(file))[0] + ".svg")
        ribbon = os.path.exists(picture) and elements_mask(picture, named("ribbon"), tmp)
        if ribbon:
            whole = ribbons.setdefault(place.rsplit("/", 1)[-1], {})
            for ry, xs in moved(ribbon, x, y).items():
                whole.setdefault(ry, set()).update(xs)
    if not ribbons:
        problems.append("map: no place's picture has an element 'ribbon'")
    if not any(e.get("data-item") is not None for e in ET.parse(source).getroot().iter()):
        problems.append(f"{source}: no elements marked 'data-item'")
    for place, ribbon in ribbons.items():
        for item, n, at in map_items_meeting(source, ribbon, tmp):
            problems.append(f"map: {item} lies under the ribbon of {place} ({n} pixels, at {at})")
    return len(ribbons)


def map_items_meeting(source, area, tmp):
    """What the map draws (its elements marked "data-item") that meets an
    area: (item, pixels, one of them) for each."""
    # Drawn in the area's box only: the whole map once per item is slow.
    box = bounds(area)
    under = elements_mask(source, lambda e: e.get("data-item") is not None, tmp, box=box) or {}
    if not meet(under, area)[0]:
        return []
    items = [e.get("id") for e in ET.parse(source).getroot().iter() if e.get("data-item") is not None]
    found = [(item, meet(elements_mask(source, named(item), tmp, box=box) or {}, area)) for item in items]
    return [(item, n, at) for item, (n, at) in found if n]


def check_map(source, tmp, problems):
    """The map's roads against its water and its mountains; answers how many
    roads it checked."""
    land = elements_mask(source, lambda e: (e.get("id") or "").startswith("land_"), tmp)
    mountains = elements_mask(source, named("mountains"), tmp)
    root = ET.parse(source).getroot()
    roads = [e.get("id") for e in root.iter() if (e.get("id") or "").startswith("road_")]
    for what, found in (("no elements 'land_<n>'", land), ("no element 'mountains'", mountains),
                        ("no elements 'road_<from>_<to>'", roads)):
        if not found:
            problems.append(f"{source}: {what}")
    if not land or not mountains:
        return 0
    for road in roads:
        course = elements_mask(source, named(road), tmp, plain_strokes=True)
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


# A place's progress bar keeps this many pixels off what the map draws.
BAR_MARGIN = 3
BAR_CONTROLS = ("AnimatedBarControl", "ProgressBarControl")


def grown(m, by):
    """A mask grown by a number of pixels each way (a square's reach)."""
    out = {}
    for y, xs in m.items():
        wide = {x + d for x in xs for d in range(-by, by + 1)}
        for dy in range(-by, by + 1):
            out.setdefault(y + dy, set()).update(wide)
    return out


def check_bars(source, placed, resources, files, tmp, problems):
    """Each place's progress bar on the map (its bar controls' boxes and
    the place's pictures named "bar..." that frame them, opaque part),
    grown by BAR_MARGIN, against what the map draws (its elements marked
    "data-item"); answers how many bars it checked."""
    places = [(s, p) for s, p, w, _, _ in placed if w.get("type") == "QuillmarchMapLocation"]
    bars = {}
    for screen, path, widget, x, y in placed:
        place = next((p for s, p in places if s == screen and path.startswith(p + "/")), None)
        if place is None:
            continue
        name, kind = path.rsplit("/", 1)[-1], widget.get("type")
        if kind in BAR_CONTROLS:
            part = {y + dy: set(range(x, x + number(widget, "width")))
                    for dy in range(number(widget, "height"))}
        elif kind == "image_widget" and name.startswith("bar"):
            file = resources.get((widget.get("resourcename") or "").lower())
            if file is None:
                problems.append(f"map: {path} shows no picture of the resource lists")
                continue
            part = mask(os.path.join(files, file), x, y)[0]
        else:
            continue
        whole = bars.setdefault(place.rsplit("/", 1)[-1], {})
        for row, xs in part.items():
            whole.setdefault(row, set()).update(xs)
    if not bars:
        problems.append("map: no place has a progress bar")
    for place, bar in sorted(bars.items()):
        for item, n, at in map_items_meeting(source, grown(bar, BAR_MARGIN), tmp):
            problems.append(f"map: {item} lies within {BAR_MARGIN} pixels of the progress bar of {place} "
                            f"({n} pixels, at {at})")
    return len(bars)


# A clue's ink keeps this many pixels inside its plate's opaque part.
CLUE_MARGIN = 1


def clue_factories(root):
    """The boards' clue factories ("digit<rows>_<cols>"): (name, rows,
    cols, {child's name: element}) for each, once."""
    out, seen = [], set()
    for factory in root.iter("widgetfactory"):
        size = re.fullmatch(r"digit(\d+)_(\d+)", factory.get("name", ""))
        group = factory.find("widgetstring/widget")
        if size and group is not None and factory.get("name") not in seen:
            seen.add(factory.get("name"))
            out.append((factory.get("name"), int(size.group(1)), int(size.group(2)),
                        {w.get("name"): w for w in group.iter("widget")}))
    return out


def check_clues(root, resources, files, fonts, problems):
    """The clue of each board size that stands on a plate (its factory's
    plate, a picture, and its number, a text), for every clue a line of
    that board can have (1 to the longer side): the number's ink, laid out
    with its font in its widget, must lie on the plate, CLUE_MARGIN pixels
    in from its edge; and struck (its "cross"), the number stays legible
    (check_struck_legible). Answers how many boards it checked."""
    boards = 0
    for name, rows, cols, children in clue_factories(root):
        plate, digits = children.get("plate"), children.get("number")
        if plate is None:
            continue  # a bare number: check_clue_spacing keeps it apart
        if digits is None:
            problems.append(f"{name}: no text 'number' on its picture 'plate'")
            continue
        file = resources.get((plate.get("resourcename") or "").lower())
        font = fonts.get((digits.get("resourcename") or "").lower())
        if file is None or font is None:
            problems.append(f"{name}: its plate's picture or its number's font is not listed")
            continue
        boards += 1
        on_plate = mask(os.path.join(files, file), number(plate, "anchor_left"), number(plate, "anchor_top"))[0]
        # Inside by the margin: the plate's pixels whose neighbours within
        # it are the plate's too.
        inside = {y: {x for x in xs if all(x + dx in on_plate.get(y + dy, ())
                                           for dx in range(-CLUE_MARGIN, CLUE_MARGIN + 1)
                                           for dy in range(-CLUE_MARGIN, CLUE_MARGIN + 1))}
                  for y, xs in on_plate.items()}
        for clue in range(1, max(rows, cols) + 1):
            ink = moved(text_ink(font, str(clue), digits), number(digits, "anchor_left"),
                        number(digits, "anchor_top"))
            off = [(x, y) for y, xs in ink.items() for x in xs if x not in inside.get(y, ())]
            if off:
                problems.append(f"{name}: the clue {clue} is wider than its plate "
                                f"({len(off)} ink pixels off it, at {min(off)})")
        cross = children.get("cross")
        if cross is not None:
            check_struck_legible(name, [(w, number(w, "anchor_left"), number(w, "anchor_top"))
                                        for w in (plate, digits, cross)],
                                 resources, files, fonts, {}, str(max(rows, cols)), problems)
    return boards


def grid_settings(grid):
    """A grid definition's integer properties by name."""
    return {param.get("name"): number(param, "value") for param in grid.iter("param")}


def shown_bounds(children):
    """The box of a clue widget's children that show (its width and
    height), as the game measures a group: (left, top, right, bottom)."""
    boxes = [(number(w, "anchor_left"), number(w, "anchor_top"),
              number(w, "anchor_left") + number(w, "width"), number(w, "anchor_top") + number(w, "height"))
             for w in children if flag(w, "visible")]
    if not boxes:
        return 0, 0, 0, 0
    return (min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes),
            max(b[3] for b in boxes))


def extent(m, axis):
    """The first and last column (axis 0) or row (axis 1) of a mask."""
    values = [x for xs in m.values() for x in xs] if axis == 0 else list(m)
    return min(values), max(values)


def clue_space(font):
    """The room two clue numbers need between their inks not to read as
    one number: a digit and a half of their font."""
    advance = max((font.glyphs[d][2] for d in "0123456789" if d in font.glyphs), default=0)
    return (3 * advance + 1) // 2


def check_clue_spacing(root, resources, files, fonts, problems):
    """The clues of each board of each screen (the screen's grid
    definition "<rows>_<cols>", its factories "digit<rows>_<cols>" and
    "cell<rows>_<cols>[_0]"), laid out as the board lays them out: a row's
    clues side by side, "info_regular_shift" plus the clue's width apart;
    a column's stacked, that plus its height apart; the clues of
    neighbouring lines a cell and "regular_shift" apart. For any two
    neighbouring clues a line can show (two in one line fit it with a
    cell between them), their numbers' inks keep clue_space(font) pixels
    apart, or, where each clue stands on a plate of its own, the plates
    do not touch. Answers how many boards it checked."""
    boards = 0
    for screen in root.iter("gamescreen"):
        grids = {g.get("name"): grid_settings(g) for g in screen.iter("grid")}
        factories = {f.get("name"): f.find("widgetstring/widget") for f in screen.iter("widgetfactory")}
        for name, grid in grids.items():
            size = re.fullmatch(r"(\d+)_(\d+)", name or "")
            digit = factories.get(f"digit{name}")
            cell = factories.get(f"cell{name}_0", factories.get(f"cell{name}"))
            if not size or digit is None or cell is None:
                continue
            rows, cols = int(size.group(1)), int(size.group(2))
            children = list(digit.find("widgets") or [])
            plate = next((w for w in children if w.get("name") == "plate"), None)
            numbers = [w for w in children if w.get("type") == "text_widget"]
            font = fonts.get((numbers[0].get("resourcename") or "").lower()) if numbers else None
            if font is None:
                continue
            boards += 1
            left, top, right, bottom = shown_bounds(children)
            row_step = grid.get("info_regular_shift", 0) + right - left
            column_step = grid.get("info_regular_shift", 0) + bottom - top
            across = grid.get("regular_shift", 0) + number(cell, "width")
            down = grid.get("regular_shift", 0) + number(cell, "height")
            where = f"{screen.get('name')}: digit{name}"
            if plate is not None:
                file = resources.get((plate.get("resourcename") or "").lower())
                if file is None:
                    continue
                m = mask(os.path.join(files, file), number(plate, "anchor_left"), number(plate, "anchor_top"))[0]
                (x0, x1), (y0, y1) = extent(m, 0), extent(m, 1)
                for what, step, first, last in (("in a row", row_step, x0, x1),
                                                ("over neighbouring columns", across, x0, x1),
                                                ("in a column", column_step, y0, y1),
                                                ("beside neighbouring rows", down, y0, y1)):
                    if step + first - last - 1 < 1:
                        problems.append(f"{where}: the plates of two clues {what} touch")
                continue
            text = numbers[0]
            ink = {n: moved(text_ink(font, str(n), text), number(text, "anchor_left"), number(text, "anchor_top"))
                   for n in range(1, max(rows, cols) + 1)}
            need = clue_space(font)
            # (what, the step, the axis, the most each line of the pair allows,
            # whether the two share a line)
            for what, step, axis, most, same in (("side by side in a row", row_step, 0, cols, True),
                                                 ("over neighbouring columns", across, 0, rows, False),
                                                 ("one above the other in a column", column_step, 1, rows, True),
                                                 ("beside neighbouring rows", down, 1, cols, False)):
                worst = None
                for a in range(1, most + 1):
                    for b in range(1, most + 1):
                        if same and a + b + 1 > most:
                            continue
                        if not ink[a] or not ink[b]:
                            continue  # a number the font cannot draw: check_clues names it
                        gap = step + extent(ink[b], axis)[0] - extent(ink[a], axis)[1] - 1
                        if worst is None or gap < worst[0]:
                            worst = (gap, a, b)
                if worst and worst[0] < need:
                    problems.append(f"{where}: the clues {worst[1]} and {worst[2]} {what} are {worst[0]} pixels "
                                    f"apart; numbers need {need} (a digit and a half) not to read as one")
    return boards


# A struck clue's number against its plate, both under the strike: the
# least contrast (as the WCAG reckons it) that keeps a number legible.
STRUCK_CONTRAST = 4.5
# The number's solid ink, and the strike's own stroke (not its veil).
SOLID_INK = 192
STROKE = 230


def luminance(rgb):
    """The relative luminance of an sRGB colour."""
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def colour(widget, name):
    """A widget's colour "$AARRGGBB" as (r, g, b)."""
    value = int((widget.get(name) or "$FFFFFFFF").lstrip("$#"), 16)
    return value >> 16 & 255, value >> 8 & 255, value & 255


def struck_contrast(plate_file, plate_at, number, number_at, font, text, cross_file, cross_at):
    """The contrast of a struck clue's number against its plate as drawn:
    the plate, the number's solid ink in its colour, the strike over both;
    the number's pixels under the strike's stroke, and the plate's under
    the number's ink, not counted. None when either part shows nothing."""
    pw, ph, plate = read_rgba(plate_file)
    cw, chh, cross = read_rgba(cross_file)
    solid = moved(text_ink(font, text, number, SOLID_INK), *number_at)
    touched = moved(text_ink(font, text, number), *number_at)
    ink_colour = colour(number, "fillcolor")
    groups = {True: [], False: []}
    for y in range(ph):
        for x in range(pw):
            r, g, b, a = plate[y][x]
            if a < 128:
                continue
            sx, sy = plate_at[0] + x, plate_at[1] + y
            is_ink = sx in solid.get(sy, ())
            if not is_ink and sx in touched.get(sy, ()):
                continue
            c = ink_colour if is_ink else (r, g, b)
            kx, ky = sx - cross_at[0], sy - cross_at[1]
            if 0 <= kx < cw and 0 <= ky < chh:
                cr, cg, cb, ca = cross[ky][kx]
                if ca >= STROKE:
                    continue
                k = ca / 255
                c = tuple(v * (1 - k) + w * k for v, w in zip(c, (cr, cg, cb)))
            groups[is_ink].append(luminance(c))
    if not groups[True] or not groups[False]:
        return None
    lum = [sum(v) / len(v) for v in groups.values()]
    return (max(lum) + 0.05) / (min(lum) + 0.05)


def check_struck_legible(where, parts, resources, files, fonts, strings, text, problems):
    """A struck clue (parts: the plate, the number and the strike, each
    (widget, left, top)) keeps its number legible: STRUCK_CONTRAST."""
    (plate, px, py), (number, nx, ny), (cross, cx, cy) = parts
    plate_file = resources.get((plate.get("resourcename") or "").lower())
    cross_file = resources.get((cross.get("resourcename") or "").lower())
    font = fonts.get((number.get("resourcename") or "").lower())
    if plate_file is None or cross_file is None or font is None:
        return
    ratio = struck_contrast(os.path.join(files, plate_file), (px, py), number, (nx, ny), font, text,
                            os.path.join(files, cross_file), (cx, cy))
    if ratio is None:
        problems.append(f"{where}: the struck clue \"{text}\" shows no number or no plate")
    elif ratio < STRUCK_CONTRAST:
        problems.append(f"{where}: the struck clue \"{text}\" stands {ratio:.1f} to 1 against its plate; "
                        f"a number needs {STRUCK_CONTRAST} to 1 to be read")


def check_struck(root, placed, resources, files, fonts, strings, problems):
    """Wherever a screen shows a clue's strike (the picture of a clue
    factory's "cross"), the clue it strikes through is drawn under it: a
    plate (the factory's plate picture) and a number (a text) at its place,
    in its group and before it, and the number stays legible under the
    strike (check_struck_legible); answers how many strikes it checked."""
    strikes = {}
    for name, _, _, children in clue_factories(root):
        cross, plate = children.get("cross"), children.get("plate")
        if cross is not None and plate is not None:
            strikes[(cross.get("resourcename") or "").lower()] = (plate.get("resourcename") or "").lower()
    checked = 0
    for index, (screen, path, widget, x, y) in enumerate(placed):
        plate = strikes.get((widget.get("resourcename") or "").lower())
        if widget.get("type") != "image_widget" or plate is None:
            continue
        checked += 1
        middle = (x + number(widget, "width") // 2, y + number(widget, "height") // 2)

        def covers(w, wx, wy):
            return (wx <= middle[0] < wx + number(w, "width") and wy <= middle[1] < wy + number(w, "height"))
        group = path.rsplit("/", 1)[0] + "/" if "/" in path else ""
        below = [(w, wx, wy) for s, p, w, wx, wy in placed[:index]
                 if s == screen and p.startswith(group) and covers(w, wx, wy)]
        if not any(w.get("resourcename", "").lower() == plate for w, _, _ in below):
            problems.append(f"{screen}: {path} strikes through a clue, but no clue's plate lies under it")
        plates = [p for p in below if p[0].get("resourcename", "").lower() == plate]
        numbers = [n for n in below if n[0].get("type") == "text_widget" and translate(n[0].get("text", ""), strings)]
        if not numbers:
            problems.append(f"{screen}: {path} strikes through a clue, but no number lies under it")
        if plates and numbers:
            check_struck_legible(f"{screen}: {path}", (plates[-1], numbers[-1], (widget, x, y)), resources, files,
                                 fonts, strings, translate(numbers[-1][0].get("text", ""), strings), problems)
    return checked


def number(widget, name):
    return int(float(widget.get(name, "0")))


def placed_widgets(root):
    """Every widget of every screen where it lies on the screen: (screen,
    path, element, left, top); a widget's anchors count from its parent's."""
    out = []

    def walk(screen, parent, path, x, y):
        children = parent.find("widgets")
        for widget in (children.findall("widget") if children is not None else []):
            wx, wy = x + number(widget, "anchor_left"), y + number(widget, "anchor_top")
            wpath = f"{path}/{widget.get('name')}" if path else widget.get("name")
            out.append((screen, wpath, widget, wx, wy))
            walk(screen, widget, wpath, wx, wy)

    for screen in root.iter("gamescreen"):
        window = screen.find("window")
        if window is not None:
            walk(screen.get("name"), window, "", number(window, "left"), number(window, "top"))
    return out


def picture_sources(data):
    """The built pictures' sources: a function from a picture's file (as the
    resource lists name it) to its SVG under DATA/art, or None. A picture
    the data build makes under another name is found in the build's lists,
    any other by its name."""
    named_apart, found = {}, {}
    for listing in [os.path.join(data, n) for n in sorted(os.listdir(data))
                    if n.endswith(".cmake") or n == "CMakeLists.txt"]:
        text = open(listing, encoding="utf-8").read()
        for src, out in re.findall(r"qm_data_svg\(SOURCE\s+(\S+)\s+OUTPUT\s+(\S+)", text):
            if "$" not in src + out:
                named_apart[out] = os.path.join(data, src)
    for folder, _, names in os.walk(os.path.join(data, "art")):
        for name in names:
            if name.endswith(".svg"):
                found.setdefault(name[:-4], []).append(os.path.join(folder, name))

    def source(file):
        file = file.replace("\\", "/")
        if file in named_apart:
            return named_apart[file]
        candidates = found.get(os.path.splitext(os.path.basename(file))[0], [])
        return candidates[0] if len(candidates) == 1 else None
    return source


# A text's ink: its glyphs' pixels of at least this alpha.
INK = 64
# What a font draws for a character it lacks, in the order it is tried.
MISSING_MARKS = ("\ufffd", "?")


class Font:
    """A built font: its atlas (the glyphs' coverage as alpha) and its glyph
    table, one cell a character, each as high as the line, with "wleft" and
    "wright" taking back ink that reaches past the advance."""

    def __init__(self, atlas, table):
        _, _, self.alpha = read_alpha(atlas)
        self.glyphs = {}
        for symbol in ET.parse(table).getroot().iter("symbol"):
            code = int(symbol.get("scancode"))
            self.glyphs[chr(code)] = tuple(int(symbol.get(k, "0")) for k in
                                           ("left", "top", "width", "height", "wleft", "wright"))
        self.height = max((g[3] for g in self.glyphs.values()), default=0)

    def glyph(self, character):
        """The cell drawn for a character, or None."""
        if character in self.glyphs:
            return self.glyphs[character]
        if character < " ":
            return None
        return next((self.glyphs[m] for m in MISSING_MARKS if m in self.glyphs), None)

    def ink(self, glyph, dx, dy, out, threshold=INK):
        left, top, w, h = glyph[:4]
        for y in range(h):
            row = self.alpha[top + y]
            xs = {dx + x for x in range(w) if row[left + x] >= threshold}
            if xs:
                out.setdefault(dy + y, set()).update(xs)


def read_fonts(listed, files):
    """The fonts of the resource lists in the folder listed: name -> Font."""
    fonts = {}
    for name in [n for n in sorted(os.listdir(listed)) if n.endswith(".xml")]:
        for resource in ET.parse(os.path.join(listed, name)).getroot().iter("resource"):
            table = re.search(r"file=([^\\]+)", resource.get("_outstorage", ""))
            if resource.get("type") == "FontResource" and table:
                atlas = resource.get("file", "").replace("\\", "/")
                fonts[resource.get("name", "").lower()] = Font(os.path.join(files, atlas),
                                                               os.path.join(files, table.group(1)))
    return fonts


def read_strings(language):
    return {s.get("name"): s.text or "" for s in ET.parse(language).getroot().iter("string")}


def translate(text, strings, depth=0):
    """A text with its "%key%"s put in, as the game does; None when it names
    a key the language lacks (a value the game gives while it plays)."""
    out, rest = "", text
    while "%" in rest:
        head, _, rest = rest.partition("%")
        out += head
        key, found, tail = rest.partition("%")
        if not found:
            return out + "%" + rest
        if not key:
            out, rest = out + "%", tail
            continue
        if key not in strings or depth > 8:
            return None
        inner = translate(strings[key], strings, depth + 1)
        if inner is None:
            return None
        out, rest = out + inner, tail
    return out + rest


def flag(widget, name):
    return widget.get(name, "no").lower() in ("yes", "true", "1")


def half(n):
    """n / 2 rounded toward zero, as the game divides."""
    return -((-n) // 2) if n < 0 else n // 2


def text_ink(font, text, widget, threshold=INK):
    """The ink of a text laid out in a text widget's box as the game lays
    it out: one line cut where it overflows, or lines broken at their last
    space that fits (a word longer than the line after its last character
    that fits, or after a path's last "/" that keeps more than half the
    line); aligned by "textalign" and "textvertalign"; {y: set of x} from
    the widget's corner."""
    width, height = number(widget, "width"), number(widget, "height")
    align, valign = widget.get("textalign", "left"), widget.get("textvertalign", "top")
    fixed = number(widget, "fixedwidth") if flag(widget, "usefixedwidth") else 0
    # [character, glyph or None, shown, left, top]
    symbols = [[c, font.glyph(c), False, 0, 0] for c in text]
    for s in symbols:
        s[2] = s[1] is not None

    def line_start(line_width):
        return {"right": width - line_width, "center": half(width - line_width)}.get(align, 0)

    def advance(s, room):
        if fixed:
            return fixed
        return s[1][2] + (s[1][4] + s[1][5] if room else 0)

    def place(s, start, top):
        """Puts a shown symbol at start; answers where the next starts."""
        w = s[1][2]
        if fixed:
            s[3], s[4] = start + half(fixed - w), top
            return start + fixed
        s[3], s[4] = start, top
        return start + w

    if not flag(widget, "multiline"):
        x, cut = 0, False
        for s in symbols:
            if not s[2]:
                continue
            if cut or x + advance(s, False) > width:
                cut, s[2] = True, False
                continue
            x += advance(s, False)
        top = {"middle": half(height - font.height), "bottom": height - font.height}.get(valign, 0)
        start = line_start(x)
        for s in symbols:
            if s[2]:
                start = place(s, start, top)
    else:
        step = number(widget, "textlineheight") or font.height
        count, top, lines, first = len(symbols), 0, 0, 0
        done = count == 0
        while not done and top <= height:
            line_width, last_space, last_slash, at_slash, end = 0, -1, -1, 0, -1
            i = first
            while i < count and end < 0:
                s = symbols[i]
                if s[0] == "\n":
                    end = i
                if s[0] == " ":
                    last_space = i
                if s[2]:
                    line_width += advance(s, True)
                    if line_width > width:
                        end = i
                if s[0] == "/" and end < 0:
                    last_slash, at_slash = i, line_width
                i += 1
            if end < 0:
                end = count - 1
            if line_width > width:
                break_word = last_space < 0
                if not break_word:
                    word_end = last_space + 1
                    while word_end < count and symbols[word_end][0] not in " \n":
                        word_end += 1
                    break_word = end > last_space + 1 and sum(
                        advance(s, True) for s in symbols[last_space + 1:word_end] if s[2]) > width
                if break_word and last_slash > max(first, last_space) and at_slash * 2 > width:
                    while end > last_slash:
                        line_width -= advance(symbols[end], True) if symbols[end][2] else 0
                        end -= 1
                elif break_word:
                    while end > first and line_width > width:
                        line_width -= advance(symbols[end], True) if symbols[end][2] else 0
                        end -= 1
                else:
                    for k in range(end, last_space - 1, -1):
                        line_width -= advance(symbols[k], True) if symbols[k][2] else 0
                    symbols[last_space][2] = False
                    end = last_space
            start = line_start(line_width)
            for s in symbols[first:end + 1]:
                if s[2]:
                    if not fixed:
                        start += s[1][4]
                    start = place(s, start, top) + (0 if fixed else s[1][5])
            done = end == count - 1
            first, top, lines = end + 1, top + step, lines + 1
        for s in symbols[first:] if not done else []:
            s[2] = False
        rest = height - font.height - step * (lines - 1)
        offset = {"middle": half(rest), "bottom": rest}.get(valign, 0)
        for s in symbols:
            s[4] += offset
    ink = {}
    for s in symbols:
        if s[2]:
            font.ink(s[1], s[3], s[4], ink, threshold)
    return ink


# Whole-screen pictures that a screen's code chooses while it plays, which
# its definition cannot name: (screen, the names' start). The bonus round's
# background ("bg_group/background", its level's "bg_image") and the big
# mosaic's picture, whose cells tile the screen from its corner.
CHOSEN_PICTURES = [("GS_GameBonus", "minigames_bonus_"), ("GS_GameBigMosaic", "minigames_mosaic_")]
SCREEN = (1024, 768)


def screen_frames(placed, resources, data, tmp):
    """The frames drawn on each screen: (screen, index in the drawing
    order, the picture's path, its frame's pixels) for every picture whose
    source has an element "frame", drawn at the picture's widget's size
    where it lies, and the pictures a screen's code chooses, drawn first."""
    source = picture_sources(data)
    framed, drawn = {}, {}
    frames = []
    screens = {s for s, _, _, _, _ in placed}
    pictures = [(s, i, p, w.get("resourcename"), (number(w, "width"), number(w, "height")), x, y)
                for i, (s, p, w, x, y) in enumerate(placed) if w.get("type") == "image_widget"]
    pictures += [(s, -1, name, name, SCREEN, 0, 0) for s, start in CHOSEN_PICTURES if s in screens
                 for name in resources if name.startswith(start)]
    for screen, index, path, name, size, x, y in pictures:
        file = resources.get((name or "").lower())
        svg = file and source(file)
        if not svg:
            continue
        if svg not in framed:
            framed[svg] = any(e.get("id") == "frame" for e in ET.parse(svg).getroot().iter())
        if not framed[svg]:
            continue
        if (svg, size) not in drawn:
            drawn[(svg, size)] = elements_mask(svg, named("frame"), tmp, size=size)
        frames.append((screen, index, path, moved(drawn[(svg, size)], x, y)))
    return frames


# Widgets whose pictures are not drawn where they stand: a particle
# system's are the pictures of its particles.
NOT_IN_PLACE = ("function_particle_system",)


def drawn_over(placed, frames, resources, kind):
    """The widgets of a type drawn over a frame of their screen, each with
    the frames it may cover: (screen, path, widget, left, top, [(frame's
    path, pixels)]). A frame counts for the widgets drawn after it (the
    widgets' order), unless a whole-screen photograph (a JPEG of the
    screen's size, which hides all below it) is drawn between them. A
    button's own pictures are its faces, which the buttons' rule checks;
    a framed picture is no icon on its own frame."""
    paths = {(s, p): w for s, p, w, _, _ in placed}
    framed = {(s, p) for s, _, p, _ in frames}
    covers = [(s, i) for i, (s, _, w, _, _) in enumerate(placed)
              if w.get("type") == "image_widget" and (number(w, "width"), number(w, "height")) == SCREEN
              and resources.get((w.get("resourcename") or "").lower(), "").lower().endswith(".jpg")]
    out = []
    for index, (screen, path, widget, x, y) in enumerate(placed):
        if widget.get("type") != kind or (screen, path) in framed:
            continue
        parts = path.split("/")
        ancestors = [paths.get((screen, "/".join(parts[:n]))) for n in range(1, len(parts))]
        types = [a.get("type") for a in ancestors if a is not None]
        if any(t in NOT_IN_PLACE for t in types):
            continue
        if kind == "image_widget" and types and types[-1] == "ButtonControl" and parts[-1].startswith("image_"):
            continue
        under = [(p, m) for s, i, p, m in frames if s == screen and i < index
                 and not any(cs == screen and i < c < index for cs, c in covers)]
        if under:
            out.append((screen, path, widget, x, y, under))
    return out


def check_buttons(placed, frames, resources, files, problems):
    """Each button's faces (normal and lit, opaque part) against the frames
    it is drawn over; answers how many buttons it checked."""
    faces = {}
    buttons = 0
    for screen, path, _, _, _, under in drawn_over(placed, frames, resources, "ButtonControl"):
        buttons += 1
        for look, image, ix, iy in [(p.rsplit("/", 1)[-1], w, ix, iy) for s, p, w, ix, iy in placed
                                    if s == screen and p.startswith(path + "/image_")]:
            file = resources.get((image.get("resourcename") or "").lower())
            if look == "image_disabled" or file is None:
                continue
            if (file, ix, iy) not in faces:
                faces[(file, ix, iy)] = mask(os.path.join(files, file), ix, iy)[0]
            for fpath, frame in under:
                n, at = meet(faces[(file, ix, iy)], frame)
                if n:
                    problems.append(f"{screen}: {path} ({look}) lies on the frame of {fpath} ({n} pixels, at {at})")
    return buttons


def check_icons(placed, frames, resources, files, problems):
    """Every picture drawn over a frame of its screen (an icon, a medal, a
    note's panel), opaque part, against the frame's pixels; answers how
    many it checked."""
    pictures = {}
    icons = 0
    for screen, path, widget, x, y, under in drawn_over(placed, frames, resources, "image_widget"):
        file = resources.get((widget.get("resourcename") or "").lower())
        if file is None or not file.lower().endswith(".png"):
            continue
        if file not in pictures:
            pictures[file] = mask(os.path.join(files, file))[0]
        icons += 1
        for fpath, frame in under:
            n, at = meet(moved(pictures[file], x, y), frame)
            if n:
                problems.append(f"{screen}: the picture {path} lies on the frame of {fpath} ({n} pixels, at {at})")
    return icons


# A text's ink keeps this many pixels off a frame it is drawn over: nearer,
# it fills the frame edge to edge.
TEXT_MARGIN = 4
# Texts a screen's code puts into a widget of its definition while it plays:
# (screen, the widget's path, the texts).
CHOSEN_TEXTS = [("GS_GameBigMosaic", "game_tip/text", ("%mosaic_game_tip%", "%mosaic_whole_tip%"))]


def check_texts(placed, frames, resources, fonts, strings, problems):
    """Every text a screen's definition gives, and every text its code
    puts into a widget (CHOSEN_TEXTS), (its language's string, laid out in
    its widget with its font as the text widget does) drawn over a frame of
    its screen: its ink must keep TEXT_MARGIN pixels off the frame's
    pixels. A text that names what the game fills in while it plays is
    skipped. Answers how many texts it checked."""
    texts = 0
    for screen, path, widget, x, y, under in drawn_over(placed, frames, resources, "text_widget"):
        font = fonts.get((widget.get("resourcename") or "").lower())
        chosen = [t for s, p, ts in CHOSEN_TEXTS if (s, p) == (screen, path) for t in ts]
        for text in [translate(t, strings) for t in [widget.get("text", "")] + chosen]:
            if font is None or not text:
                continue
            texts += 1
            ink = grown(moved(text_ink(font, text, widget), x, y), TEXT_MARGIN)
            for fpath, frame in under:
                n, at = meet(ink, frame)
                if n:
                    problems.append(f"{screen}: the ink of {path} (\"{text}\") comes within {TEXT_MARGIN} pixels "
                                    f"of the frame of {fpath} ({n} pixels, at {at})")
    return texts


def main():
    global RSVG
    RSVG, definition, files, art, map_source, data = sys.argv[1:7]
    root = ET.parse(definition).getroot()
    # Resource name -> file, from the scene store's picture lists.
    resources = {}
    for param in root.iter("param"):
        value = param.get("value", "")
        if value.lower().endswith((".png", ".jpg")):
            resources[param.get("name", "").lower()] = value.replace("\\", "/")
    # And every picture of the resource lists beside the definition.
    listed = os.path.join(os.path.dirname(os.path.dirname(definition)), "resources")
    for name in [n for n in sorted(os.listdir(listed)) if n.endswith(".xml")] if os.path.isdir(listed) else []:
        for resource in ET.parse(os.path.join(listed, name)).getroot().iter("resource"):
            if resource.get("type") == "ImageResource":
                resources[resource.get("name", "").lower()] = resource.get("file", "").replace("\\", "/")
    placed = placed_widgets(root)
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
        ribbons = check_ribbons(map_source, placed, resources, tmp, problems)
        bars = check_bars(map_source, placed, resources, files, tmp, problems)
        frames = screen_frames(placed, resources, data, tmp)
        if not frames:
            problems.append(f"no screen shows a picture with an element 'frame' (sources under {data}/art)")
        buttons = check_buttons(placed, frames, resources, files, problems)
        icons = check_icons(placed, frames, resources, files, problems)
        fonts = read_fonts(listed, files) if os.path.isdir(listed) else {}
        if not fonts:
            problems.append(f"no font in the resource lists of {listed}")
        language = os.path.join(os.path.dirname(os.path.dirname(definition)), "lang", "default.lng")
        strings = read_strings(language)
        texts = check_texts(placed, frames, resources, fonts, strings, problems)
        clues = check_clues(root, resources, files, fonts, problems)
        if not clues:
            problems.append(f"{definition}: no board's clue (a factory 'digit<rows>_<cols>')")
        strikes = check_struck(root, placed, resources, files, fonts, strings, problems)
        spaced = check_clue_spacing(root, resources, files, fonts, problems)
        if not spaced:
            problems.append(f"{definition}: no board whose clues' spacing could be checked (a screen's grid "
                            "'<rows>_<cols>' with its factories 'digit' and 'cell' of that size)")
    for p in dict.fromkeys(problems):
        print(p)
    print(f"{len(checked)} layers, {roads} roads, {ribbons} ribbons, {bars} bars, {buttons} buttons, "
          f"{icons} pictures and {texts} texts against {len(frames)} frames, {clues} boards' clues and "
          f"{strikes} struck clues and {spaced} boards' clue spacing checked, "
          f"{len(dict.fromkeys(problems))} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
