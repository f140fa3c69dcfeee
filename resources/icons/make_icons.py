#!/usr/bin/env python3
"""Writes Tonelift's button and window pictures as SVG files beside this script.

One glyph per picture, drawn as 24 x 24 line art; the variants of a button
(normal, hover, pressed, disabled, selected) only change colours and the
backdrop, so the whole set stays one consistent family. Run it again after
changing a glyph and commit the SVGs it writes; the build compiles the SVGs in.
"""

import os

HERE = os.path.dirname(os.path.abspath(__file__))

ACCENT = "#BE7E06"         # the product's accent, (190, 126, 6)
ACCENT_LIGHT = "#E0A12C"
ACCENT_DARK = "#9A6605"
GLYPH = "#C9C9C9"          # resting glyph on the dark chrome
GLYPH_BRIGHT = "#FFFFFF"
GLYPH_DIM = "#5C5C5C"      # disabled
GLYPH_SEGMENT = "#939393"  # unselected Full/Mask and colour-filter icons, (147, 147, 147)
CLOSE_RED = "#C8402F"
CLOSE_RED_DARK = "#9C2E21"

# Glyph bodies in a 24 x 24 box. "C" stands for the glyph colour.
GLYPHS = {
    "close": '<path d="M8 8 L16 16 M16 8 L8 16" stroke="C" stroke-width="1.6" stroke-linecap="round"/>',
    "min": '<path d="M7.5 12 H16.5" stroke="C" stroke-width="1.6" stroke-linecap="round"/>',
    "max": '<rect x="7.5" y="7.5" width="9" height="9" rx="1.6" stroke="C" stroke-width="1.5"/>',
    "open": (
        '<path d="M3.75 7 a1.25 1.25 0 0 1 1.25 -1.25 H9.4 l1.9 2 H19 a1.25 1.25 0 0 1 1.25 1.25 '
        'V17.75 a1.25 1.25 0 0 1 -1.25 1.25 H5 a1.25 1.25 0 0 1 -1.25 -1.25 Z" '
        'stroke="C" stroke-width="1.5" stroke-linejoin="round"/>'
        '<path d="M12 10.5 V16 M9.25 13.25 H14.75" stroke="C" stroke-width="1.5" stroke-linecap="round"/>'
    ),
    "save": (
        '<path d="M12 4 V14.5 M7.75 10.5 L12 14.75 L16.25 10.5" stroke="C" stroke-width="1.6" '
        'stroke-linecap="round" stroke-linejoin="round"/>'
        '<path d="M4.5 14.75 V18.25 a1.25 1.25 0 0 0 1.25 1.25 H18.25 a1.25 1.25 0 0 0 1.25 -1.25 V14.75" '
        'stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>'
    ),
    "share": (
        '<path d="M12 14.5 V4 M8.25 7.75 L12 4 L15.75 7.75" stroke="C" stroke-width="1.6" '
        'stroke-linecap="round" stroke-linejoin="round"/>'
        '<path d="M9 10.25 H6.75 a1.25 1.25 0 0 0 -1.25 1.25 V18.5 a1.25 1.25 0 0 0 1.25 1.25 H17.25 '
        'a1.25 1.25 0 0 0 1.25 -1.25 V11.5 a1.25 1.25 0 0 0 -1.25 -1.25 H15" stroke="C" stroke-width="1.6" '
        'stroke-linecap="round" stroke-linejoin="round"/>'
    ),
    "undo": (
        '<path d="M8.5 6.5 L4.75 10.25 L8.5 14" stroke="C" stroke-width="1.6" stroke-linecap="round" '
        'stroke-linejoin="round"/>'
        '<path d="M5 10.25 H14.25 a4.75 4.75 0 0 1 0 9.5 H10.5" stroke="C" stroke-width="1.6" '
        'stroke-linecap="round" stroke-linejoin="round"/>'
    ),
    "redo": (
        '<path d="M15.5 6.5 L19.25 10.25 L15.5 14" stroke="C" stroke-width="1.6" stroke-linecap="round" '
        'stroke-linejoin="round"/>'
        '<path d="M19 10.25 H9.75 a4.75 4.75 0 0 0 0 9.5 H13.5" stroke="C" stroke-width="1.6" '
        'stroke-linecap="round" stroke-linejoin="round"/>'
    ),
    "reset": (
        '<path d="M6.1 8.6 A7.25 7.25 0 1 1 4.75 12.75" stroke="C" stroke-width="1.6" '
        'stroke-linecap="round"/>'
        '<path d="M5.5 4.6 V8.85 H9.75" stroke="C" stroke-width="1.6" stroke-linecap="round" '
        'stroke-linejoin="round"/>'
        '<circle cx="12" cy="12" r="1.6" fill="C"/>'
    ),
    # Before and after: a frame split down the middle, the "before" half shaded.
    "preview_toggle": (
        '<rect x="4.25" y="5.25" width="15.5" height="13.5" rx="1.75" stroke="C" stroke-width="1.5"/>'
        '<path d="M5 6 H12 V18 H5 Z" fill="C" fill-opacity="0.45"/>'
        '<path d="M12 3.5 V20.5" stroke="C" stroke-width="1.5" stroke-linecap="round"/>'
    ),
    "brush": (
        '<path d="M19.25 4.75 L12.25 11.75" stroke="C" stroke-width="2" stroke-linecap="round"/>'
        '<path d="M11.1 10.6 L13.4 12.9 L12.6 13.7 L10.3 11.4 Z" fill="C"/>'
        '<path d="M10.2 12.3 C8 12 6.3 13.7 6.4 15.9 C6.5 17.6 5.6 18.6 4.5 19.3 '
        'C7.8 20.4 11.7 19.3 12.1 15.7 C12.25 14.4 11.5 12.6 10.2 12.3 Z" fill="C"/>'
    ),
    "eraser": (
        '<path d="M13.6 4.9 L19.1 10.4 a1.3 1.3 0 0 1 0 1.8 L12.1 19.25 H8.4 L4.9 15.75 '
        'a1.3 1.3 0 0 1 0 -1.8 Z" stroke="C" stroke-width="1.5" stroke-linejoin="round"/>'
        '<path d="M4.9 15.75 L8.4 19.25 H12.1 L14.5 16.85 L9.1 11.45 L4.9 15.65 Z" fill="C" fill-opacity="0.55"/>'
        '<path d="M12.5 19.25 H19.5" stroke="C" stroke-width="1.5" stroke-linecap="round"/>'
    ),
    # The whole picture: a landscape photograph.
    "Full": (
        '<rect x="4.25" y="5.75" width="15.5" height="12.5" rx="1.5" stroke="C" stroke-width="1.5"/>'
        '<path d="M5 16.5 L9.4 12 L12.6 15.2 L14.6 13.2 L19 17.5" stroke="C" stroke-width="1.5" '
        'stroke-linejoin="round" stroke-linecap="round"/>'
        '<circle cx="15.25" cy="9.5" r="1.4" fill="C"/>'
    ),
    # A painted region inside the picture.
    "Mask": (
        '<rect x="4.25" y="5.75" width="15.5" height="12.5" rx="1.5" stroke="C" stroke-width="1.5" '
        'stroke-dasharray="2.2 1.8"/>'
        '<path d="M8.2 14.8 C7 12.6 8.6 9.4 11.4 9.2 C13.6 9 16.4 10 15.9 12.6 C15.5 14.7 12.6 14.3 11.6 15.4 '
        'C10.6 16.4 9 16.3 8.2 14.8 Z" fill="C"/>'
    ),
    # Per-colour hue: a colour wheel.
    "Hue": (
        '<circle cx="12" cy="12" r="7.25" stroke="C" stroke-width="1.5"/>'
        '<path d="M12 4.75 V19.25 M5.7 8.4 L18.3 15.6 M5.7 15.6 L18.3 8.4" stroke="C" stroke-width="1.2" '
        'stroke-opacity="0.8"/>'
        '<circle cx="12" cy="12" r="2.2" fill="C"/>'
    ),
    # Per-colour saturation: a drop, half full.
    "Saturation": (
        '<path d="M12 4.25 C12 4.25 6.25 10.5 6.25 14.25 a5.75 5.75 0 0 0 11.5 0 C17.75 10.5 12 4.25 12 4.25 Z" '
        'stroke="C" stroke-width="1.5" stroke-linejoin="round"/>'
        '<path d="M6.95 14 H17.05 a5.05 5.05 0 0 1 -10.1 0 Z" fill="C"/>'
    ),
    # Per-colour luminance: a sun.
    "Luminance": (
        '<circle cx="12" cy="12" r="3.5" stroke="C" stroke-width="1.5"/>'
        '<path d="M12 3.75 V5.75 M12 18.25 V20.25 M3.75 12 H5.75 M18.25 12 H20.25 M6.2 6.2 L7.6 7.6 '
        'M16.4 16.4 L17.8 17.8 M6.2 17.8 L7.6 16.4 M16.4 7.6 L17.8 6.2" stroke="C" stroke-width="1.5" '
        'stroke-linecap="round"/>'
    ),
}


def svg(body, glyph, colour, backdrop=None):
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none">']
    if backdrop:
        parts.append(backdrop)
    parts.append(GLYPHS[glyph].replace('"C"', '"%s"' % colour))
    parts.append("</svg>")
    return "".join(parts) + "\n"


def rounded_backdrop(colour, opacity=1.0):
    return '<rect x="1" y="1" width="22" height="22" rx="5" fill="%s" fill-opacity="%g"/>' % (colour, opacity)


def pictures():
    out = {}
    # Window buttons: a plain glyph at rest, a filled tile under the pointer and
    # a darker tile while pressed. Close turns red, as people expect.
    for glyph in ("close", "min", "max"):
        hover_tile = rounded_backdrop(CLOSE_RED) if glyph == "close" else rounded_backdrop("#FFFFFF", 0.14)
        press_tile = rounded_backdrop(CLOSE_RED_DARK) if glyph == "close" else rounded_backdrop("#FFFFFF", 0.24)
        out[glyph + "-normal"] = svg(None, glyph, GLYPH)
        out[glyph + "-hover"] = svg(None, glyph, GLYPH_BRIGHT, hover_tile)
        out[glyph + "-press"] = svg(None, glyph, GLYPH_BRIGHT, press_tile)

    # Toolbar buttons: grey glyph, accent under the pointer, a soft tile while
    # pressed, dim when disabled.
    for glyph in ("open", "save", "share", "undo", "redo", "reset"):
        out[glyph] = svg(None, glyph, GLYPH)
        out[glyph + "-hover"] = svg(None, glyph, ACCENT_LIGHT, rounded_backdrop("#FFFFFF", 0.06))
        out[glyph + "-press"] = svg(None, glyph, ACCENT, rounded_backdrop("#FFFFFF", 0.12))
        out[glyph + "-disabled"] = svg(None, glyph, GLYPH_DIM)

    # Before/after compare button.
    out["preview_toggle"] = svg(None, "preview_toggle", GLYPH)
    out["preview_toggle_hover"] = svg(None, "preview_toggle", ACCENT_LIGHT, rounded_backdrop("#FFFFFF", 0.06))
    out["preview_toggle-press"] = svg(None, "preview_toggle", ACCENT, rounded_backdrop("#FFFFFF", 0.12))
    out["preview_toggle-disabled"] = svg(None, "preview_toggle", GLYPH_DIM)

    # Paint and erase: the chosen tool in the accent colour.
    out["brush"] = svg(None, "brush", GLYPH)
    out["brush_selected"] = svg(None, "brush", ACCENT_LIGHT)
    out["eraser"] = svg(None, "eraser", GLYPH)
    out["eraser_select"] = svg(None, "eraser", ACCENT_LIGHT)

    # Segment icons named after their button's title: the selected segment sits
    # on the accent fill, so its icon is white.
    for title in ("Full", "Mask", "Hue", "Saturation", "Luminance"):
        out[title + "_icon_normal"] = svg(None, title, GLYPH_SEGMENT)
        out[title + "_icon_sel"] = svg(None, title, GLYPH_BRIGHT)
    return out


# Slices for titled ImageButtons: a rounded plate 28 high cut into a start cap,
# a middle that stretches and an end cap. The on-state plate is a translucent
# accent glaze: the hover overlay (on-state start and middle with the hover end
# cap) is drawn over the title, which must stay readable through it.
PLATES = {
    "plate": ("#3A3A3D", "#4C4C50", 1),
    "plate_dwn": ("#2C2C2E", "#444448", 1),
    "plate_dis": ("#2A2A2C", "#333336", 1),
    "plate_on": (ACCENT, ACCENT_LIGHT, 0.38),
    "plate_on_dwn": (ACCENT_DARK, ACCENT, 0.5),
}


def plate_slices(fill, edge, opacity=1):
    fill = '%s" fill-opacity="%g' % (fill, opacity)
    start = ('<svg xmlns="http://www.w3.org/2000/svg" width="8" height="28" viewBox="0 0 8 28">'
             '<path d="M8 0 H6 A6 6 0 0 0 0 6 V22 A6 6 0 0 0 6 28 H8 Z" fill="%s"/>'
             '<path d="M8 0.5 H6 A5.5 5.5 0 0 0 0.5 6 V22 A5.5 5.5 0 0 0 6 27.5 H8" fill="none" stroke="%s"/>'
             '</svg>\n') % (fill, edge)
    middle = ('<svg xmlns="http://www.w3.org/2000/svg" width="4" height="28" viewBox="0 0 4 28" '
              'preserveAspectRatio="none">'
              '<rect width="4" height="28" fill="%s"/>'
              '<path d="M0 0.5 H4 M0 27.5 H4" stroke="%s"/></svg>\n') % (fill, edge)
    end = ('<svg xmlns="http://www.w3.org/2000/svg" width="8" height="28" viewBox="0 0 8 28">'
           '<path d="M0 0 H2 A6 6 0 0 1 8 6 V22 A6 6 0 0 1 2 28 H0 Z" fill="%s"/>'
           '<path d="M0 0.5 H2 A5.5 5.5 0 0 1 7.5 6 V22 A5.5 5.5 0 0 1 2 27.5 H0" fill="none" stroke="%s"/>'
           '</svg>\n') % (fill, edge)
    return start, middle, end


def plates():
    out = {}
    for name, (fill, edge, opacity) in PLATES.items():
        st, md, en = plate_slices(fill, edge, opacity)
        out[name + "_St"] = st
        out[name + "_Md"] = md
        out[name + "_En"] = en
    out["plate_hover_En"] = plate_slices(ACCENT, ACCENT_LIGHT, 0.38)[2]
    return out


def main():
    everything = pictures()
    everything.update(plates())
    for name, text in sorted(everything.items()):
        with open(os.path.join(HERE, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(text)
    print("wrote %d pictures" % len(everything))


if __name__ == "__main__":
    main()
