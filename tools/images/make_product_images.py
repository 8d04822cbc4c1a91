#!/usr/bin/env python3
"""Draws the product pictures of the shipped catalog.

Reads the catalog (listNA.xml, listIO.xml and the definition files they name)
and writes one 24-bit BMP per product into the Image folder, named after the
definition's GraphicFile: "<GraphicFile>.bmp", and for network adapters also
"<GraphicFile>-OFF.bmp" (the picture shown while the adapter does not
communicate). The placeholder picture "ZX-xxxx-x.bmp", shown for any product
whose picture is missing, is always written.

The drawings are plain and schematic: a body in the colour of the module type,
a label with the model text, LED dots and terminal or connector rows. Widths
follow the Dimension of the definition (3 pixels per millimetre), so station
pictures composed from them keep the proportions of the real station.

Standard library only. The output is deterministic; run it after changing the
catalog and commit the pictures:

    python3 tools/images/make_product_images.py
    python3 tools/images/make_product_images.py --products data/Products --out data/Image
"""
import argparse
import os
import re
import struct
import sys
import xml.etree.ElementTree as ET

PX_PER_MM = 3
HEIGHT_MM = 99
PLACEHOLDER = "ZX-xxxx-x"

# ---------------------------------------------------------------- colours (R, G, B)
BLACK = (20, 20, 24)
OUTLINE = (40, 44, 52)
WHITE = (250, 250, 250)
LABEL = (244, 244, 238)
TERMINAL = (96, 100, 108)
TERMINAL_HOLE = (200, 204, 210)
RELEASE = (236, 140, 40)
LED_OFF = (70, 70, 70)
LED_GREEN = (40, 220, 60)
LED_YELLOW = (250, 210, 40)
LED_RED = (235, 40, 40)
ADAPTER_BODY = (84, 92, 104)
ADAPTER_HEAD = (60, 66, 76)
METAL = (176, 180, 186)
METAL_DARK = (120, 124, 130)
POWERLINK_ACCENT = (0, 140, 150)

# body and head colour by module class (the Category without its line letter)
MODULE_COLOURS = {
    "DI": ((186, 226, 176), (72, 160, 70)),
    "DO": ((246, 196, 170), (214, 92, 50)),
    "AI": ((176, 204, 240), (52, 108, 196)),
    "AO": ((214, 190, 236), (128, 78, 176)),
    "PW": ((246, 232, 160), (196, 160, 20)),
}
UNKNOWN_COLOURS = ((210, 210, 210), (130, 130, 130))

# ---------------------------------------------------------------- 5 x 7 font
FONT = {
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11100", "10010", "10001", "10001", "10001", "10010", "11100"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "J": ["00111", "00010", "00010", "00010", "00010", "10010", "01100"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "10001", "11001", "10101", "10011", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    "x": ["00000", "00000", "10001", "01010", "00100", "01010", "10001"],
    "-": ["00000", "00000", "00000", "11111", "00000", "00000", "00000"],
    "+": ["00000", "00100", "00100", "11111", "00100", "00100", "00000"],
    ".": ["00000", "00000", "00000", "00000", "00000", "01100", "01100"],
    "/": ["00001", "00010", "00010", "00100", "01000", "01000", "10000"],
    "?": ["01110", "10001", "00001", "00010", "00100", "00000", "00100"],
    " ": ["00000"] * 7,
}
GLYPH_W, GLYPH_H, ADVANCE = 5, 7, 6


def glyph(ch):
    if ch in FONT:
        return FONT[ch]
    return FONT.get(ch.upper(), FONT["?"])


# ---------------------------------------------------------------- canvas
class Canvas:
    def __init__(self, width, height, background):
        self.w, self.h = width, height
        self.px = [[background] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = colour

    def fill(self, x, y, w, h, colour):
        for yy in range(max(y, 0), min(y + h, self.h)):
            row = self.px[yy]
            for xx in range(max(x, 0), min(x + w, self.w)):
                row[xx] = colour

    def frame(self, x, y, w, h, colour):
        self.fill(x, y, w, 1, colour)
        self.fill(x, y + h - 1, w, 1, colour)
        self.fill(x, y, 1, h, colour)
        self.fill(x + w - 1, y, 1, h, colour)

    def box(self, x, y, w, h, colour, border=OUTLINE):
        self.fill(x, y, w, h, colour)
        self.frame(x, y, w, h, border)

    def dot(self, cx, cy, r, colour, border=None):
        for yy in range(cy - r, cy + r + 1):
            for xx in range(cx - r, cx + r + 1):
                d = (xx - cx) ** 2 + (yy - cy) ** 2
                if d <= r * r:
                    edge = border is not None and d > (r - 1) ** 2
                    self.put(xx, yy, border if edge else colour)

    def text(self, x, y, s, colour, scale=1):
        """Horizontal text, top left corner at (x, y)."""
        for i, ch in enumerate(s):
            rows = glyph(ch)
            for gy in range(GLYPH_H):
                for gx in range(GLYPH_W):
                    if rows[gy][gx] == "1":
                        self.fill(x + (i * ADVANCE + gx) * scale, y + gy * scale, scale, scale, colour)

    def text_up(self, x, y, s, colour, scale=1):
        """Text turned a quarter left (read from bottom to top); (x, y) is the
        bottom left corner of the first character."""
        for i, ch in enumerate(s):
            rows = glyph(ch)
            for gy in range(GLYPH_H):
                for gx in range(GLYPH_W):
                    if rows[gy][gx] == "1":
                        px = x + gy * scale
                        py = y - (i * ADVANCE + gx + 1) * scale
                        self.fill(px, py, scale, scale, colour)

    def save_bmp(self, path):
        row_bytes = self.w * 3
        pad = (4 - row_bytes % 4) % 4
        pixels = bytearray()
        for y in range(self.h - 1, -1, -1):   # rows bottom-up
            for r, g, b in self.px[y]:
                pixels += bytes((b, g, r))
            pixels += b"\0" * pad
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
        header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
        with open(path, "wb") as f:
            f.write(header + info + pixels)


def text_width(s, scale=1):
    return (len(s) * ADVANCE - 1) * scale


# ---------------------------------------------------------------- catalog reading
def load_xml(path):
    raw = open(path, "rb").read()
    m = re.match(rb'<\?xml[^>]*encoding="([^"]+)"', raw)
    encoding = m.group(1).decode("ascii") if m else "utf-8"
    text = raw.decode(encoding.replace("-", "_"))
    return ET.fromstring(re.sub(r"^<\?xml[^>]*\?>", "", text))


def find(node, path):
    """Element by a path of names compared without regard to case."""
    for step in path.split("/"):
        if node is None:
            return None
        node = next((c for c in node if isinstance(c.tag, str) and c.tag.lower() == step.lower()), None)
    return node


def children(node):
    return [c for c in node if isinstance(c.tag, str)] if node is not None else []


def attr(node, name, default=""):
    if node is None:
        return default
    for k, v in node.attrib.items():
        if k.lower() == name.lower():
            return v
    return default


def read_texts(products):
    texts = {}
    path = os.path.join(products, "listTextIdEng.xml")
    if os.path.exists(path):
        for t in children(load_xml(path)):
            texts.setdefault(attr(t, "TextId"), attr(t, "Value"))
    return texts


def dimension_px(info, default_mm):
    try:
        mm = int(re.match(r"\d+", attr(find(info, "Specification/Dimension"), "Value")).group(0))
    except (AttributeError, ValueError):
        mm = default_mm
    return max(mm, 8) * PX_PER_MM


def read_catalog(products):
    texts = read_texts(products)
    adapters, modules = [], []
    for group in children(load_xml(os.path.join(products, "listNA.xml"))):
        for entry in children(group):
            if attr(entry, "Available").strip().lower() != "true":
                continue
            info = find(load_xml(os.path.join(products, "NA", attr(entry, "DefineFileName"))), "DeviceInfo")
            general = find(info, "General")
            comm_types = [attr(find(general, "CommDriver%d" % n), "CommType").upper() for n in range(1, 5)]
            adapters.append(dict(
                graphic=attr(find(general, "GraphicFile"), "Value"),
                model=texts.get(attr(find(general, "Name"), "TextId"), ""),
                width=dimension_px(info, 45),
                bus=attr(info, "BusType"),
                comm=[c for c in comm_types if c],
                category=attr(info, "Category"),
                rotary=find(info, "Specification/SettableNodeAddrRange") is not None))
    for group in children(load_xml(os.path.join(products, "listIO.xml"))):
        for entry in children(group):
            if attr(entry, "Available").strip().lower() != "true":
                continue
            info = find(load_xml(os.path.join(products, "IO", attr(entry, "DefineFileName"))), "DeviceInfo")
            general = find(info, "General")
            channels = 0
            for direction in ("Input", "Output"):
                for ch in children(find(info, "IOData/" + direction)):
                    n = int(attr(ch, "Length", "0") or 0)
                    channels += n if attr(ch, "DataType").lower() in ("bitarea", "bit") else 1
            features = find(general, "Features")
            modules.append(dict(
                graphic=attr(find(general, "GraphicFile"), "Value"),
                model=texts.get(attr(find(general, "Name"), "TextId"), ""),
                width=dimension_px(info, 12),
                category=attr(info, "Category"),
                channels=channels,
                communicates=attr(features, "CanCommunication").strip().lower() == "true",
                power=int(re.match(r"\d*", attr(features, "SystemPwrExpansion")).group(0) or 0)))
    return adapters, modules


# ---------------------------------------------------------------- drawings
def draw_terminals(c, x0, y0, columns, rows, pitch):
    """Spring terminals: a grey block per terminal with its wire opening and
    the orange release button."""
    col_w = (c.w - 2 * x0) // columns
    for col in range(columns):
        for row in range(rows):
            x = x0 + col * col_w
            y = y0 + row * pitch
            c.box(x, y, col_w - 1, pitch - 1, TERMINAL)
            c.dot(x + col_w // 2 - 1, y + pitch // 2 - 1, max(2, pitch // 4), TERMINAL_HOLE, OUTLINE)
            c.fill(x + 2, y + 2, 3, 3, RELEASE)


def draw_module(m):
    w, h = m["width"], HEIGHT_MM * PX_PER_MM
    kind = m["category"][1:].upper() if len(m["category"]) > 1 else ""
    body, head = MODULE_COLOURS.get(kind, UNKNOWN_COLOURS)
    c = Canvas(w, h, body)
    c.frame(0, 0, w, h, OUTLINE)
    # head with the class text and the LED field
    c.fill(1, 1, w - 2, 58, head)
    if m["category"][:1].upper() == "R":
        c.fill(1, 1, w - 2, 4, POWERLINK_ACCENT)
    tag = kind if kind in MODULE_COLOURS else "?"
    c.text((w - text_width(tag)) // 2, 8, tag, WHITE)
    leds = min(max(m["channels"], 1 if m["communicates"] else 0), 16)
    per_column = 8
    columns = (leds + per_column - 1) // per_column
    for i in range(leds):
        col, row = divmod(i, per_column)
        cx = w // 2 + (col - (columns - 1) / 2) * 12
        c.dot(int(cx), 19 + row * 5 + (row // 4) * 2, 2, LED_GREEN)
    if m["power"] or not m["communicates"]:
        c.dot(w // 2, 52, 2, LED_GREEN, OUTLINE)   # supply LED
    # label with the model text, read from bottom to top
    label_x, label_w = (w - 18) // 2, 18
    text_len = text_width(m["model"], 2)
    c.box(label_x, 66, label_w, text_len + 12, LABEL)
    c.text_up(label_x + 2, 66 + text_len + 6, m["model"], BLACK, 2)
    # terminal rows down to the foot
    top = 66 + text_len + 20
    rows = max(4, (h - 10 - top) // 12)
    draw_terminals(c, 3, h - 6 - rows * 12, 2, rows, 12)
    return c


def draw_rj45(c, x, y, accent=None):
    c.box(x, y, 28, 24, METAL, OUTLINE)
    c.fill(x + 4, y + 4, 20, 14, BLACK)
    c.fill(x + 10, y + 18, 8, 4, BLACK)
    c.dot(x + 4, y + 2, 1, LED_GREEN)
    c.dot(x + 24, y + 2, 1, LED_YELLOW)
    if accent:
        c.fill(x, y + 22, 28, 2, accent)


def draw_dsub(c, x, y):
    c.box(x, y, 44, 22, METAL, OUTLINE)
    c.box(x + 6, y + 4, 32, 14, METAL_DARK, OUTLINE)
    for i in range(5):
        c.dot(x + 10 + i * 6, y + 8, 1, BLACK)
    for i in range(4):
        c.dot(x + 13 + i * 6, y + 14, 1, BLACK)


def draw_rotary(c, x, y):
    for i in range(2):
        c.dot(x + i * 16, y, 6, METAL, OUTLINE)
        c.fill(x + i * 16 - 1, y - 5, 2, 6, BLACK)


def draw_adapter(a, online):
    w, h = a["width"], HEIGHT_MM * PX_PER_MM
    c = Canvas(w, h, ADAPTER_BODY)
    c.frame(0, 0, w, h, OUTLINE)
    c.fill(1, 1, w - 2, 70, ADAPTER_HEAD)
    powerlink = "powerlink" in a["bus"].lower()
    if powerlink:
        c.fill(1, 1, w - 2, 5, POWERLINK_ACCENT)
    # label
    scale = 2 if text_width(a["model"], 2) + 12 <= w else 1
    tw = text_width(a["model"], scale)
    c.box((w - tw) // 2 - 5, 12, tw + 10, 7 * scale + 10, LABEL)
    c.text((w - tw) // 2, 17, a["model"], BLACK, scale)
    # status LEDs
    states = {"RUN": LED_GREEN, "ERR": LED_OFF if online else LED_RED,
              "COM": LED_GREEN if online else LED_OFF, "I/O": LED_GREEN if online else LED_OFF}
    y = 40
    for i, (name, colour) in enumerate(states.items()):
        col, row = divmod(i, 2)
        x = 8 + col * (w // 2)
        c.dot(x + 3, y + row * 14 + 3, 3, colour, OUTLINE)
        c.text(x + 10, y + row * 14, name, WHITE)
    # bus connectors
    y = 90
    comm = a["comm"]
    if "TCP" in comm:
        label = "PLK" if powerlink else "ETH"
        c.text((w - text_width(label)) // 2, y, label, WHITE)
        for i in range(2):
            draw_rj45(c, (w - 28) // 2, y + 12 + i * 34, POWERLINK_ACCENT if powerlink else None)
        y += 12 + 2 * 34 + 6
    elif "RS232C" in comm:
        c.text((w - text_width("RS232C")) // 2, y, "RS232C", WHITE)
        draw_dsub(c, (w - 44) // 2, y + 12)
        y += 12 + 30
    elif "RS485" in comm or "RS422" in comm:
        c.text((w - text_width("RS485")) // 2, y, "RS485", WHITE)
        draw_terminals(c, (w - 36) // 2, y + 12, 1, 3, 12)
        y += 12 + 3 * 12 + 8
    else:
        c.text((w - text_width("?")) // 2, y, "?", WHITE, 3)
        y += 30
    if a["rotary"]:
        c.text((w - text_width("ADDR")) // 2, y + 4, "ADDR", WHITE)
        draw_rotary(c, w // 2 - 8, y + 24)
        y += 36
    # supply terminals: system and field power
    rows = 4
    c.text(6, h - 6 - rows * 12 - 10, "24V 0V", WHITE)
    draw_terminals(c, 3, h - 6 - rows * 12, max(2, (w - 6) // 32), rows, 12)
    return c


def draw_placeholder():
    w, h = 12 * PX_PER_MM, HEIGHT_MM * PX_PER_MM
    body, head = UNKNOWN_COLOURS
    c = Canvas(w, h, body)
    c.frame(0, 0, w, h, OUTLINE)
    c.fill(1, 1, w - 2, 58, head)
    c.text((w - text_width("?", 3)) // 2, 14, "?", WHITE, 3)
    text_len = text_width("ZX-xxxx", 2)
    label_x = (w - 18) // 2
    c.box(label_x, 66, 18, text_len + 12, LABEL)
    c.text_up(label_x + 2, 66 + text_len + 6, "ZX-xxxx", BLACK, 2)
    top = 66 + text_len + 20
    rows = max(4, (h - 10 - top) // 12)
    draw_terminals(c, 3, h - 6 - rows * 12, 2, rows, 12)
    return c


def main():
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser = argparse.ArgumentParser(description="Draw the product pictures of the catalog.")
    parser.add_argument("--products", default=os.path.join(root, "data", "Products"))
    parser.add_argument("--out", default=os.path.join(root, "data", "Image"))
    args = parser.parse_args()

    adapters, modules = read_catalog(args.products)
    os.makedirs(args.out, exist_ok=True)
    written = []

    def save(canvas, name):
        canvas.save_bmp(os.path.join(args.out, name + ".bmp"))
        written.append(name + ".bmp")

    save(draw_placeholder(), PLACEHOLDER)
    for a in adapters:
        if not a["graphic"] or a["graphic"] == PLACEHOLDER:
            # the placeholder adapter shows the placeholder picture, also when off
            save(draw_placeholder(), PLACEHOLDER + "-OFF")
            continue
        save(draw_adapter(a, True), a["graphic"])
        save(draw_adapter(a, False), a["graphic"] + "-OFF")
    for m in modules:
        if m["graphic"]:
            save(draw_module(m), m["graphic"])
    print("%d pictures written to %s" % (len(written), args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
