#!/usr/bin/env python3
"""The scene placement check on a small made-up location, one fault at a time.

    scene_placement_test.py RSVG_CONVERT

A location "here" of two layers on a 200 x 100 canvas: a path down the
middle (x 90 to 110), water (at the top right unless a case moves it), at
times a far building, and items drawn as discs in square pictures; a
map of the same size, land on its left half and its top right, the sea
below right, a mountain symbol on the left, a tree at the top right, and
one place whose picture has a name ribbon along its foot and a progress
bar below it; a screen whose page has a frame 4 pixels in from its edges,
with a button on it and at times pictures and texts, and a second screen
showing the same frame drawn twice as large from a picture made under
another name; a font of blocks (its atlas and glyph table as the data build
makes them) and a language; a board's clue (plate, number, strike); a
screen with a board whose clues are spaced by its grid and cells; and at
times the mosaic's tip on its ribbon. Each case places the items, the
roads, the place, the buttons, the pictures or the texts, sizes the clue
or the board, or veils the strike, and expects the check to pass or to
name the fault.
"""
import os
import subprocess
import sys
import tempfile

RSVG = sys.argv[1]
CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "scene_placement.py")


# The water at the top right; a case may move it (x, y, width, height).
WATER = (150, 0, 50, 20)
# A far building: a box 60 wide whose top is at y 30.
BUILDING = '<g id="buildings"><rect x="120" y="30" width="60" height="40" fill="#ddc"/></g>'


def layer_svg(water, building):
    x, y, w, h = water
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100">'
            '<rect width="200" height="100" fill="#6a8"/>' + (BUILDING if building else "") +
            f'<rect id="water" x="{x}" y="{y}" width="{w}" height="{h}" fill="#38a"/>'
            '<path id="path" d="M90 10 L110 10 L110 100 L90 100 Z" fill="#dcb" opacity="0.75"/></svg>')


# A disc of radius 8 in a 40 x 40 picture: its corners are transparent, and
# its lowest opaque row is the picture's row 27. With footing, its source
# says it is made for the water.
def disc(footing=None):
    mark = f' data-footing="{footing}"' if footing else ""
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40"{mark}>'
            '<circle cx="20" cy="20" r="8" fill="#a33"/>'
            '<circle cx="20" cy="20" r="19" fill="#000" fill-opacity="0.2"/></svg>')


# The map: land on the left half and the top right (the land's two parts
# meet), the sea below right, a mountain symbol at x 30 to 50, y 60 to 80.
# A road by default from the top left to the top right, over land.
def map_svg(roads):
    paths = "".join(f'<path id="road_{name}" d="{d}" fill="none" stroke="#963" stroke-width="4" '
                    f'stroke-dasharray="{dashes}"/>' for name, d, dashes in roads)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100">'
            '<style>.land { fill: #edc; stroke: #123; }</style>'
            '<rect width="200" height="100" fill="#9bb"/>'
            '<rect id="land_1" x="0" y="0" width="100" height="100" class="land" stroke-width="2"/>'
            '<rect id="land_2" x="100" y="0" width="100" height="50" class="land" stroke-width="2"/>'
            '<g id="mountains"><path d="M30 80 L40 60 L50 80 Z" fill="#cb9" stroke="#123"/></g>'
            '<g id="tree_1" data-item="tree"><circle cx="150" cy="30" r="4" fill="#386"/></g>'
            + paths + '</svg>')


# A place's picture, 60 x 40: a disc, and the ribbon along its foot (rows 28
# to 39); the ribbon's colour comes from a class the picture does not define.
PLACE = ('<svg xmlns="http://www.w3.org/2000/svg" width="60" height="40">'
         '<circle cx="30" cy="14" r="13" fill="#ccb"/>'
         '<g id="ribbon"><rect x="0" y="28" width="60" height="12" class="fill-parchment"/></g></svg>')
# A page with a frame: a line 4 pixels in from its edges and dots inside
# its corners; drawn at 200 x 100, or 400 x 200 under another name.
PAGE = ('<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100">'
        '<rect width="200" height="100" fill="#eed"/><g id="frame">'
        '<rect x="4" y="4" width="192" height="92" fill="none" stroke="#a80" stroke-width="2"/>'
        '<circle cx="12" cy="12" r="5" fill="#a80"/><circle cx="188" cy="88" r="5" fill="#a80"/></g></svg>')
# A button's face, 40 x 20, rounded: its corners are transparent.
BUTTON = ('<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">'
          '<rect x="0" y="0" width="40" height="20" rx="8" fill="#234"/></svg>')


def button(name, x, y):
    return (f'<widget type="ButtonControl" name="{name}" anchor_left="{x}" anchor_top="{y}" width="40" height="20">'
            '<widgets><widget type="image_widget" name="image_normal" width="40" height="20" resourcename="button"/>'
            '</widgets></widget>')


# The bonus round's background, which its screen chooses while it plays: a
# whole screen with a frame line 4 pixels in from its edges.
BONUS = ('<svg xmlns="http://www.w3.org/2000/svg" width="1024" height="768"><g id="frame">'
         '<rect x="4" y="4" width="1016" height="760" fill="none" stroke="#a80" stroke-width="2"/></g></svg>')


def screens(place, buttons, big, bonus, under, over):
    """The map's screen with the place at place; the framed page's screen
    with a button at each of buttons, the widgets under drawn before the
    page and the widgets over after it; the screen that draws the page
    twice as large, 20 right and 10 down, with its button at big; and, with
    bonus, the bonus round's screen with its button there."""
    return ('<gamescreen name="GS_Map"><window left="0" top="0"><widgets>'
            '<widget type="image_widget" name="background" width="200" height="100" resourcename="map"/>'
            '<widget type="group_widget" name="places" anchor_left="0" anchor_top="0"><widgets>'
            f'<widget type="QuillmarchMapLocation" name="a" anchor_left="{place[0]}" anchor_top="{place[1]}"><widgets>'
            '<widget type="group_widget" name="open"><widgets>'
            '<widget type="image_widget" name="image" width="60" height="40" resourcename="place_a"/>'
            '<widget type="image_widget" name="bar_frame" anchor_left="10" anchor_top="42" width="40" height="6" resourcename="bar"/>'
            '<widget type="AnimatedBarControl" name="bar_progress" anchor_left="12" anchor_top="44" width="36" height="2"/>'
            '</widgets></widget></widgets></widget></widgets></widget></widgets></window></gamescreen>'
            '<gamescreen name="GS_Page"><window left="0" top="0"><widgets>' + under +
            '<widget type="image_widget" name="page" width="200" height="100" resourcename="page"/>'
            + "".join(button(f"button_{n}", x, y) for n, (x, y) in enumerate(buttons, 1))
            + over + '</widgets></window></gamescreen>'
            '<gamescreen name="GS_Big"><window left="20" top="10"><widgets>'
            '<widget type="image_widget" name="page" width="400" height="200" resourcename="page_big"/>'
            + button("button_big", *big) + '</widgets></window></gamescreen>'
            + ('<gamescreen name="GS_GameBonus"><window left="0" top="0"><widgets>' + button("button_menu", *bonus)
               + '</widgets></window></gamescreen>' if bonus else ''))


ROAD = [("a_b", "M10 10 Q100 30 190 20", "2 10")]


def item(name, x, y):
    return (f'<widget type="QuillmarchMagicItem" name="{name}" anchor_left="{x}" anchor_top="{y}"><widgets>'
            f'<widget type="image_widget" name="unlocked" width="40" height="40" resourcename="scenes_here_{name}"/>'
            '</widgets></widget>')


# A place's progress bar, 40 x 6, rounded.
BAR = ('<svg xmlns="http://www.w3.org/2000/svg" width="40" height="6">'
       '<rect width="40" height="6" rx="3" fill="#123"/></svg>')
# A font of blocks, each glyph's cell 10 high: a space 4 wide; "I" and "1"
# 4 wide with a bar of ink 2 wide; "W", "2" and "3" 10 wide with ink 9 wide;
# the ink from row 1 to row 8. Its atlas, and its glyph table as fonttool
# writes it.
FONT_CELLS = [(" ", 0, 4, None), ("I", 4, 4, (1, 2)), ("W", 8, 10, (0, 9)), ("1", 18, 4, (1, 2)),
              ("2", 22, 10, (0, 9)), ("3", 32, 10, (0, 9))]
FONT_ATLAS = ('<svg xmlns="http://www.w3.org/2000/svg" width="42" height="10">'
              + "".join(f'<rect x="{left + ink[0]}" y="1" width="{ink[1]}" height="8" fill="#fff"/>'
                        for _, left, _, ink in FONT_CELLS if ink) + '</svg>')
FONT_TABLE = ('<font><symbols>' + "".join(
    f'<symbol scancode="{ord(c)}" left="{left}" top="0" width="{w}" height="10"/>'
    for c, left, w, _ in FONT_CELLS) + '</symbols></font>')
LANGUAGE = ('<language id="" name="Test"><strings><string name="two_words">WWW WWW</string>'
            '<string name="word">I</string><string name="mosaic_game_tip">I</string>'
            '<string name="mosaic_whole_tip">WWW WWW WWW</string></strings></language>')
# A clue's plate, 12 x 12, opaque from 1 to 10 each way: a clue's ink keeps
# from 2 to 9; the strike across it.
PLATE = ('<svg xmlns="http://www.w3.org/2000/svg" width="12" height="12">'
         '<rect x="1" y="1" width="10" height="10" fill="#234"/></svg>')
CROSS = ('<svg xmlns="http://www.w3.org/2000/svg" width="12" height="12">'
         '<path d="M2 10 L10 2" stroke="#a33" stroke-width="2"/></svg>')
# The strike with a veil over the clue: light, the number stays legible;
# heavy, it sinks into its plate.
def veiled_cross(opacity):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="12" height="12">'
            f'<rect x="1" y="1" width="10" height="10" fill="#012" fill-opacity="{opacity}"/>'
            '<path d="M2 10 L10 2" stroke="#a33" stroke-width="2"/></svg>')


def board_screen(size, cell, shift, info_shift, plate=False):
    """A screen with a board of size x size: its grid definition, its cell
    factory (cell pixels a side, shift apart) and its clue factory (a
    number 12 x 12 in the font of blocks, its ink from 2 to 9 down; on a
    plate with plate), the clues info_shift apart."""
    n = f"{size}_{size}"
    return (f'<gamescreen name="GS_Board"><window left="0" top="0"><widgets>'
            f'<widget type="group_widget" name="grids"><grids><grid name="{n}"><properties>'
            f'<param name="regular_shift" value="{shift}"/><param name="info_regular_shift" value="{info_shift}"/>'
            '</properties></grid></grids></widget>'
            '<widget type="group_widget" name="board"><widgetfactories>'
            f'<widgetfactory name="cell{n}_0" type="WidgetFactory"><widgetstring>'
            f'<widget type="QuillmarchCell" name="cell%name%" visible="yes" width="{cell}" height="{cell}"/>'
            '</widgetstring></widgetfactory>'
            f'<widgetfactory name="digit{n}" type="WidgetFactory"><widgetstring>'
            '<widget type="group_widget" name="digit%name%" visible="yes"><widgets>'
            + ('<widget type="image_widget" name="plate" visible="yes" width="12" height="12" resourcename="plate"/>'
               if plate else '')
            + '<widget type="text_widget" name="number" visible="yes" width="12" height="12" '
              'resourcename="font_blocks" textalign="center" textvertalign="middle" text="%text%"/>'
            '</widgets></widget></widgetstring></widgetfactory></widgetfactories></widget>'
            '</widgets></window></gamescreen>')


# The mosaic's tip: a ribbon with a frame (the page's, 4 pixels in from its
# edges) and a text in it, whose definition gives the short tip; the screen's
# code puts the long one in too.
def mosaic_tip(y):
    return ('<gamescreen name="GS_GameBigMosaic"><window left="0" top="0"><widgets>'
            '<widget type="group_widget" name="game_tip"><widgets>'
            '<widget type="image_widget" name="ribbon" width="200" height="100" resourcename="page"/>'
            + text("text", 60, y, 40, 30, "%mosaic_game_tip%") + '</widgets></widget></widgets></window></gamescreen>')


def clue_factory(rows, cols):
    """A board's clue as the level's factories have it: plate, number,
    strike; the number centred in its widget."""
    return (f'<widgetfactories><widgetfactory name="digit{rows}_{cols}" type="WidgetFactory"><widgetstring>'
            '<widget type="group_widget" name="digit%name%" aliases="\\crossed=cross/visible"><widgets>'
            '<widget type="image_widget" name="plate" width="12" height="12" resourcename="plate"/>'
            '<widget type="text_widget" name="number" width="12" height="12" resourcename="font_blocks" '
            'textalign="center" textvertalign="middle" text="%text%"/>'
            '<widget type="image_widget" name="cross" width="12" height="12" resourcename="cross"/>'
            '</widgets></widget></widgetstring></widgetfactory></widgetfactories>')


def text(name, x, y, width, height, words, multiline=True, valign="top"):
    return (f'<widget type="text_widget" name="{name}" anchor_left="{x}" anchor_top="{y}" width="{width}" '
            f'height="{height}" resourcename="font_blocks" textalign="left" textvertalign="{valign}" '
            f'multiline="{"yes" if multiline else "no"}" text="{words}"/>')


def picture(name, x, y, resource="disc", size=(40, 40)):
    return (f'<widget type="image_widget" name="{name}" anchor_left="{x}" anchor_top="{y}" '
            f'width="{size[0]}" height="{size[1]}" resourcename="{resource}"/>')


def run(case, layers, water=WATER, building=False, roads=ROAD, footings=None, place=(20, 4),
        buttons=((80, 40),), big=(100, 60), bonus=None, under="", over="", clue=(1, 1),
        board=(2, 30, 2, 2), cross=CROSS, more=""):
    """layers: per layer a list of (name, x, y); footings: the items' marks
    by name; place: the map place's top left; buttons: the framed page's
    buttons' top lefts; big: the large page's button's; bonus: the bonus
    round's button's; under and over: widgets drawn before and after the
    page; clue: the board size of the clue factory; board: board_screen's
    settings; cross: the strike's picture; more: more screens. Answers
    (exit status, output)."""
    with tempfile.TemporaryDirectory() as tmp:
        art = os.path.join(tmp, "art", "here")
        os.makedirs(art)
        os.makedirs(os.path.join(tmp, "files", "pictures"))
        params = []
        groups = []
        for n, items in enumerate(layers, 1):
            with open(os.path.join(art, f"layer_{n}.svg"), "w") as f:
                f.write(layer_svg(water, building))
            for (name, _, _) in items:
                svg = os.path.join(art, name + ".svg")
                with open(svg, "w") as f:
                    f.write(disc((footings or {}).get(name)))
                subprocess.run([RSVG, "--output", os.path.join(tmp, "files", "pictures", name + ".png"), svg], check=True)
                params.append(f'<param name="scenes_here_{name}" value="pictures\\{name}.png"/>')
            groups.append(f'<widget type="group_widget" name="layer_{n}"><widgets>'
                          '<widget type="group_widget" name="items"><widgets>'
                          + "".join(item(*i) for i in items) + '</widgets></widget></widgets></widget>')
        os.makedirs(os.path.join(tmp, "ini"))
        definition = os.path.join(tmp, "ini", "definition.xml")
        with open(definition, "w") as f:
            f.write('<game><magic_items><group name="here"><item_type name="components"><item name="resources">'
                    + "".join(params) + '</item></item_type></group></magic_items>'
                    '<widget type="group_widget" name="locations"><widgets>'
                    '<widget type="group_widget" name="here"><widgets>' + "".join(groups)
                    + '</widgets></widget></widgets></widget>' + clue_factory(*clue)
                    + screens(place, buttons, big, bonus, under, over) + board_screen(*board) + more
                    + '</game>')
        # The screens' pictures and the font, in a resource list beside the
        # definition; the language beside it too.
        os.makedirs(os.path.join(tmp, "resources"))
        with open(os.path.join(tmp, "resources", "pictures.xml"), "w") as f:
            f.write('<resources><content>' + "".join(
                f'<resource name="{name}" type="ImageResource" file="data\\images\\{file}"/>'
                for name, file in [("map", "map.jpg"), ("place_a", "place_a.png"), ("page", "page.jpg"),
                                   ("page_big", "panel_big.png"), ("button", "button.png"),
                                   ("minigames_bonus_here", "bonus_here.jpg"), ("bar", "bar.png"),
                                   ("disc", "disc.png"), ("photo", "photo.jpg"), ("plate", "plate.png"),
                                   ("cross", "cross.png")])
                + '<resource name="font_blocks" type="FontResource" file="data\\fonts\\blocks.png" '
                  '_outstorage="\\file=data/fonts/blocks.xml"/></content></resources>')
        os.makedirs(os.path.join(tmp, "lang"))
        with open(os.path.join(tmp, "lang", "default.lng"), "w") as f:
            f.write(LANGUAGE)
        world_art = os.path.join(tmp, "data", "art", "world")
        os.makedirs(world_art)
        world = os.path.join(world_art, "map.svg")
        with open(world, "w") as f:
            f.write(map_svg(roads))
        with open(os.path.join(world_art, "place_a.svg"), "w") as f:
            f.write(PLACE)
        for name, text in (("page", PAGE), ("button", BUTTON), ("bonus_here", BONUS), ("bar", BAR),
                           ("disc", disc()), ("plate", PLATE), ("cross", cross)):
            with open(os.path.join(tmp, "data", "art", name + ".svg"), "w") as f:
                f.write(text)
        with open(os.path.join(tmp, "data", "pictures.cmake"), "w") as f:
            f.write("qm_data_svg(SOURCE art/page.svg OUTPUT data/images/panel_big.png WIDTH 400 HEIGHT 200)\n")
        os.makedirs(os.path.join(tmp, "files", "data", "images"))
        for name in ("button", "bar", "disc", "plate", "cross"):
            subprocess.run([RSVG, "--output", os.path.join(tmp, "files", "data", "images", name + ".png"),
                            os.path.join(tmp, "data", "art", name + ".svg")], check=True)
        fonts = os.path.join(tmp, "files", "data", "fonts")
        os.makedirs(fonts)
        with open(os.path.join(tmp, "blocks.svg"), "w") as f:
            f.write(FONT_ATLAS)
        subprocess.run([RSVG, "--output", os.path.join(fonts, "blocks.png"), os.path.join(tmp, "blocks.svg")],
                       check=True)
        with open(os.path.join(fonts, "blocks.xml"), "w") as f:
            f.write(FONT_TABLE)
        r = subprocess.run([sys.executable, CHECK, RSVG, definition, os.path.join(tmp, "files"),
                            os.path.join(tmp, "art"), world, os.path.join(tmp, "data")],
                           capture_output=True, text=True, timeout=120)
        return r.returncode, r.stdout + r.stderr


# A pond at the left, from y 50 to 80.
POND = (0, 50, 60, 30)

CASES = [
    # (what, layers, other settings, expected status, words the output must hold)
    ("apart from the path and each other", [[("a", 10, 40), ("b", 140, 40)]], {}, 0,
     ["0 problems", "1 roads", "1 bars", "1 boards' clues", "0 struck clues", "1 boards' clue spacing"]),
    ("pictures' boxes overlap, their drawn discs do not",
     [[("a", 30, 40), ("b", 54, 40)]], {}, 0, ["0 problems"]),
    ("the faint halo on the path, the disc beside it", [[("a", 58, 50)]], {}, 0, ["0 problems"]),
    ("an item on the path", [[("a", 80, 50)]], {}, 1, ["a stands on the path"]),
    ("two items on each other", [[("a", 10, 40), ("b", 20, 45)]], {}, 1, ["layer_1/a meets layer_1/b"]),
    ("a later layer's item on an earlier layer's",
     [[("a", 10, 40)], [("b", 18, 42)]], {}, 1, ["here/layer_2: layer_1/a meets layer_2/b"]),
    ("the path into the water", [[("a", 10, 40)]], {"water": (100, 0, 100, 20)}, 1,
     ["the path runs into the water"]),
    # Its foot at y 67, in the pond.
    ("an item standing in the water", [[("a", 10, 40)]], {"water": POND}, 1,
     ["here/layer_1: layer_1/a stands in the water"]),
    ("a later layer's item standing in the water", [[("b", 140, 40)], [("a", 10, 40)]], {"water": POND}, 1,
     ["here/layer_2: layer_2/a stands in the water"]),
    # Its foot at y 87, below the pond; the disc reaches up over it.
    ("an item in front of the water, reaching over it", [[("a", 10, 60)]], {"water": POND}, 0,
     ["0 problems"]),
    ("an item made for the water, in it", [[("a", 10, 40)]], {"water": POND, "footings": {"a": "water"}}, 0,
     ["0 problems"]),
    # Its foot at y 57, inside the building's face.
    ("an item standing in a far building", [[("a", 130, 30)]], {"building": True}, 1,
     ["here/layer_1: layer_1/a stands in a far building"]),
    # Its foot on the building's top row.
    ("an item standing on a far building's roof", [[("a", 130, 3)]], {"building": True}, 0, ["0 problems"]),
    ("a road through the sea", [[("a", 10, 40)]],
     {"roads": ROAD + [("b_c", "M60 20 Q150 120 190 30", "2 10")]}, 1,
     ["map: the road b_c crosses the water", "2 roads"]),
    # Its only dash on land: the road's course counts, not its dashes.
    ("a dashed road whose one dash is on land, its course through the sea", [[("a", 10, 40)]],
     {"roads": [("b_c", "M60 20 Q150 120 190 30", "2 400")]}, 1, ["map: the road b_c crosses the water"]),
    ("a road over the mountains", [[("a", 10, 40)]], {"roads": [("c_d", "M10 70 L90 70", "2 10")]}, 1,
     ["map: the road c_d runs over the mountains"]),
    ("a map without roads", [[("a", 10, 40)]], {"roads": []}, 1, ["no elements 'road_<from>_<to>'"]),
    # The ribbon from x 120 to 179, y 28 to 39: over the tree, which shows
    # below it.
    ("a tree under a place's ribbon", [[("a", 10, 40)]], {"place": (120, 0)}, 1,
     ["map: tree_1 lies under the ribbon of a", "1 ribbons"]),
    # The disc, not the ribbon, over the tree.
    ("a tree under a place's picture but not its ribbon", [[("a", 10, 40)]], {"place": (120, 10)}, 0,
     ["0 problems"]),
    # The frame's line at x 195 to 197: the button from 150 to 189 stays
    # inside, from 160 to 199 it lies on it.
    ("a button inside the frame", [[("a", 10, 40)]], {"buttons": [(150, 40)]}, 0, ["0 problems"]),
    ("a button over the frame's line", [[("a", 10, 40)]], {"buttons": [(80, 40), (160, 40)]}, 1,
     ["GS_Page: button_2 (image_normal) lies on the frame of page", "3 buttons,", "against 2 frames"]),
    # The corner dot from 7 to 17 each way: the button below the frame's top
    # line and right of its left one, its left edge over the dot.
    ("a button over the frame's corner dot", [[("a", 10, 40)]], {"buttons": [(14, 6)]}, 1,
     ["GS_Page: button_1 (image_normal) lies on the frame of page"]),
    # The large frame's line at x 20 + 390 to 394: clear at 340, on it at
    # 360; the small frame's line is at those places only on the other
    # screen.
    ("a button over a frame drawn larger, made under another name", [[("a", 10, 40)]], {"big": (360, 60)}, 1,
     ["GS_Big: button_big (image_normal) lies on the frame of page"]),
    ("a button where another screen's frame is", [[("a", 10, 40)]], {"big": (160, 80)}, 0, ["0 problems"]),
    # The bonus background's line at x 1019 to 1021.
    ("a button inside the frame of a picture chosen while the screen plays", [[("a", 10, 40)]],
     {"bonus": (960, 700)}, 0, ["0 problems", "3 buttons,", "against 3 frames"]),
    ("a button over the frame of a picture chosen while the screen plays", [[("a", 10, 40)]],
     {"bonus": (990, 700)}, 1, ["GS_GameBonus: button_menu (image_normal) lies on the frame of minigames_bonus_here"]),
    # A button on a card, a framed picture drawn smaller in a group of a
    # group: the card's frame line at 10 + 97 to 99, the button from 80 to
    # 119.
    ("a button over the frame of a card in a group", [[("a", 10, 40)]],
     {"over": '<widget type="group_widget" name="cards" anchor_left="10" anchor_top="10"><widgets>'
              '<widget type="group_widget" name="card_a"><widgets>' + picture("card", 0, 0, "page", (100, 50))
              + button("button", 70, 20) + '</widgets></widget></widgets></widget>'}, 1,
     ["GS_Page: cards/card_a/button (image_normal) lies on the frame of cards/card_a/card"]),
    # The map's place at 120 across: its bar from 130 to 169, 42 to 47
    # below the place's top; the tree from 146 to 154, 26 to 34, and the
    # ribbon above it (28 to 39 below the place's top) clear of it.
    ("a place's progress bar over a tree", [[("a", 10, 40)]], {"place": (120, -20)}, 1,
     ["map: tree_1 lies within 3 pixels of the progress bar of a"]),
    ("a place's progress bar 2 pixels above a tree", [[("a", 10, 40)]], {"place": (120, -24)}, 1,
     ["map: tree_1 lies within 3 pixels of the progress bar of a"]),
    ("a place's progress bar clear of the map's art", [[("a", 10, 40)]], {"place": (120, -30)}, 0,
     ["0 problems"]),
    # The page's frame line at 195 to 197 each way; the disc from 12 to 27
    # of its picture.
    ("a picture inside the frame", [[("a", 10, 40)]], {"over": picture("medal", 80, 30)}, 0,
     ["0 problems", "1 pictures"]),
    ("a picture on the frame's line", [[("a", 10, 40)]], {"over": picture("medal", 170, 30)}, 1,
     ["GS_Page: the picture medal lies on the frame of page"]),
    ("a picture where the frame's line is, drawn under the page", [[("a", 10, 40)]],
     {"under": picture("medal", 170, 30)}, 0, ["0 problems"]),
    ("a picture on the frame's line, a photograph of the whole screen drawn between", [[("a", 10, 40)]],
     {"over": picture("photo", 0, 0, "photo", (1024, 768)) + picture("medal", 170, 30)}, 0, ["0 problems"]),
    # Texts in the font of blocks: "WWW WWW" is 64 wide and breaks in a box
    # of 40; a line's ink from 1 to 8 below its top, the lines 10 apart;
    # the frame's bottom line at 95 to 97.
    ("a text's second line on the frame's line", [[("a", 10, 40)]],
     {"over": text("note", 60, 78, 40, 30, "%two_words%")}, 1,
     ['GS_Page: the ink of note ("WWW WWW") comes within 4 pixels of the frame of page']),
    ("a text of two lines above the frame's line", [[("a", 10, 40)]],
     {"over": text("note", 60, 70, 40, 30, "%two_words%")}, 0, ["0 problems", "1 texts"]),
    ("the same text on one line in a wider box", [[("a", 10, 40)]],
     {"over": text("note", 60, 78, 80, 30, "%two_words%")}, 0, ["0 problems"]),
    ("a line whose box crosses the frame's line, its ink above it", [[("a", 10, 40)]],
     {"over": text("word", 60, 80, 40, 20, "%word%", multiline=False)}, 0, ["0 problems"]),
    ("a line in the middle of its box, its ink on the frame's line", [[("a", 10, 40)]],
     {"over": text("word", 60, 84, 40, 20, "%word%", multiline=False, valign="middle")}, 1,
     ['GS_Page: the ink of word ("I") comes within 4 pixels of the frame of page']),
    ("a text the game fills in while it plays", [[("a", 10, 40)]],
     {"over": text("named", 60, 78, 40, 30, "%level_location%")}, 0, ["0 problems", "0 texts"]),
    # A clue's plate opaque from 1 to 10: "1" inked at 5 and 6, "2" from 1
    # to 10, past the margin.
    ("the widest clue of a board of 2, wider than its plate", [[("a", 10, 40)]], {"clue": (2, 2)}, 1,
     ["digit2_2: the clue 2 is wider than its plate"]),
    ("a strike with no clue under it", [[("a", 10, 40)]],
     {"over": '<widget type="group_widget" name="legend"><widgets>' + picture("cross", 100, 40, "cross", (12, 12))
              + '</widgets></widget>'}, 1,
     ["GS_Page: legend/cross strikes through a clue, but no clue's plate lies under it",
      "GS_Page: legend/cross strikes through a clue, but no number lies under it"]),
    ("a strike over its clue", [[("a", 10, 40)]],
     {"over": '<widget type="group_widget" name="legend"><widgets>' + picture("plate", 100, 40, "plate", (12, 12))
              + text("number", 100, 40, 12, 12, "2", multiline=False)
              + picture("cross", 100, 40, "cross", (12, 12)) + '</widgets></widget>'}, 0,
     ["0 problems", "1 struck clues"]),
    # The frame's bottom line from 95 down; a line's ink 1 to 8 below its top.
    ("a line 2 pixels above the frame's line", [[("a", 10, 40)]],
     {"over": text("word", 60, 84, 40, 10, "%word%", multiline=False)}, 1,
     ['GS_Page: the ink of word ("I") comes within 4 pixels of the frame of page']),
    # The long tip breaks into three lines, 10 apart, the last one's ink 21
    # to 28 below the text's top.
    ("a tip the screen's code puts in, filling its ribbon", [[("a", 10, 40)]], {"more": mosaic_tip(64)}, 1,
     ['GS_GameBigMosaic: the ink of game_tip/text ("WWW WWW WWW") comes within 4 pixels of the frame of '
      'game_tip/ribbon']),
    ("a tip the screen's code puts in, clear of its ribbon's frame", [[("a", 10, 40)]], {"more": mosaic_tip(60)}, 0,
     ["0 problems"]),
    # The plate #234 and a white number: under a veil of 0.8 the number
    # stands about 2 to 1 against its plate, under 0.2 above 4.5 to 1.
    ("a struck clue whose veil hides its number", [[("a", 10, 40)]],
     {"cross": veiled_cross(0.8),
      "over": '<widget type="group_widget" name="legend"><widgets>' + picture("plate", 100, 40, "plate", (12, 12))
              + text("number", 100, 40, 12, 12, "2", multiline=False)
              + picture("cross", 100, 40, "cross", (12, 12)) + '</widgets></widget>'}, 1,
     ['GS_Page: legend/cross: the struck clue "2" stands', 'digit1_1: the struck clue "1" stands',
      "a number needs 4.5 to 1 to be read"]),
    ("a struck clue under a light veil", [[("a", 10, 40)]],
     {"cross": veiled_cross(0.2),
      "over": '<widget type="group_widget" name="legend"><widgets>' + picture("plate", 100, 40, "plate", (12, 12))
              + text("number", 100, 40, 12, 12, "2", multiline=False)
              + picture("cross", 100, 40, "cross", (12, 12)) + '</widgets></widget>'}, 0,
     ["0 problems", "1 struck clues"]),
    # A clue's number 12 x 12: "2" inked from 1 to 9 across, "1" at 5 and
    # 6; the font's digits 10 wide, so numbers need 15 pixels between them.
    # Cells 20 and 2 apart: "2" beside "2" over neighbouring columns 13
    # pixels apart; cells 30: 23.
    ("clues over neighbouring columns too near each other", [[("a", 10, 40)]], {"board": (2, 20, 2, 2)}, 1,
     ["GS_Board: digit2_2: the clues 2 and 2 over neighbouring columns are 13 pixels apart; numbers need 15"]),
    # A row of 3 shows "1 1": the clues 1 and 12 apart, their ink 11 apart;
    # 11 and 12 apart, 21 (and a column's "1" over "1", 15).
    ("clues side by side in a row too near each other", [[("a", 10, 40)]], {"board": (3, 40, 2, 1)}, 1,
     ["GS_Board: digit3_3: the clues 1 and 1 side by side in a row are 11 pixels apart",
      "GS_Board: digit3_3: the clues 1 and 1 one above the other in a column are"]),
    ("clues side by side in a row far enough apart", [[("a", 10, 40)]], {"board": (3, 40, 2, 11)}, 0,
     ["0 problems"]),
    # A board of 1 on plates opaque from 1 to 10: cells 9 and 1 apart, the
    # plates of neighbouring columns touch; cells 10, they do not. The
    # numbers on them are nearer than 15 pixels, which plates of their own
    # make clear.
    ("clues on plates that touch", [[("a", 10, 40)]], {"board": (1, 9, 1, 2, True)}, 1,
     ["GS_Board: digit1_1: the plates of two clues over neighbouring columns touch"]),
    ("clues on plates apart", [[("a", 10, 40)]], {"board": (1, 10, 1, 2, True)}, 0, ["0 problems"]),
    ("a strike whose clue stands in another group", [[("a", 10, 40)]],
     {"over": '<widget type="group_widget" name="clues"><widgets>' + picture("plate", 100, 40, "plate", (12, 12))
              + text("number", 100, 40, 12, 12, "2", multiline=False) + '</widgets></widget>'
              '<widget type="group_widget" name="legend"><widgets>' + picture("cross", 100, 40, "cross", (12, 12))
              + '</widgets></widget>'}, 1,
     ["GS_Page: legend/cross strikes through a clue, but no clue's plate lies under it"]),
]

failed = 0
for what, layers, settings, status, words in CASES:
    code, out = run(what, layers, **settings)
    ok = code == status and all(w in out for w in words)
    if not ok:
        failed += 1
        print(f"FAIL {what}: status {code}, expected {status}; output:\n{out}")
    else:
        print(f"ok   {what}")
sys.exit(1 if failed else 0)
