#!/usr/bin/env python3
"""Draws every picture of the QML component library and the viewer's documents.

Each picture is an SVG in logical (1x) pixels, rendered by rsvg-convert at its 1x size and
at its "@2x" size (twice, unless the layout fixes another). The PNGs are committed; run
this again after changing a drawing:

    tools/gen_images.py [OUT_DIR]      (default: qmllib/images)

It also writes OUT_DIR/images.cmake, the list the library's resource bundle is built from.
"""
import os
import subprocess
import sys
import tempfile

# Colours of the library's style.
WHITE = "#FFFFFF"
CONTROL = "#414141"
BACKGROUND_DARK = "#202020"
ACTIVE = "#7AAF26"
ACTIVE_BRIGHT = "#94D82A"
ACTIVE_MEDIUM = "#5E8E3F"
ATTENTION = "#C53931"
ATTENTION_BRIGHT = "#ED1F24"
REMOTE = "#3689A8"
REMOTE_BRIGHT = "#46BEE9"
WARNING = "#E0E020"
DIALOG_ACTIVE = "#5D8F3A"
DIALOG_MEDIUM = "#99979D"
DIALOG_DARK = "#414141"
LEVEL_PURPLE = "#9B59D0"
FONT = "Lato"


def svg(w, h, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%g" height="%g" viewBox="0 0 %g %g">%s</svg>'
            % (w, h, w, h, body))


def dot(size, fill, opacity=1.0):
    r = size / 2.0
    return svg(size, size, '<circle cx="%g" cy="%g" r="%g" fill="%s" fill-opacity="%g"/>' % (r, r, r, fill, opacity))


def ring(size, stroke, width, fill="none", fill_opacity=0.0, diameter=None):
    d = diameter if diameter is not None else size - width
    c = size / 2.0
    return svg(size, size, '<circle cx="%g" cy="%g" r="%g" fill="%s" fill-opacity="%g" stroke="%s" stroke-width="%g"/>'
               % (c, c, d / 2.0, fill, fill_opacity, stroke, width))


def line(w, h, colour, opacity=1.0):
    return svg(w, h, '<rect width="%g" height="%g" fill="%s" fill-opacity="%g"/>' % (w, h, colour, opacity))


def rail(w, h, fill=None, outline=None):
    # A bar 10 px high with round ends inside a 1 px transparent margin.
    body = '<rect x="1" y="1" width="%g" height="%g" rx="%g" ' % (w - 2, h - 2, (h - 2) / 2.0)
    if outline:
        body = '<rect x="1.5" y="1.5" width="%g" height="%g" rx="%g" fill="none" stroke="%s" stroke-width="1"/>' % (
            w - 3, h - 3, (h - 3) / 2.0, outline)
    else:
        body += 'fill="%s"/>' % fill
    return svg(w, h, body)


def button(fill=None, stroke=None, fill_opacity=1.0):
    # 74 x 34 with 16 px end caps: the middle stretches, the rounded ends keep their shape.
    if stroke is None:
        return svg(74, 34, '<rect x="0.5" y="0.5" width="73" height="33" rx="4" fill="%s" fill-opacity="%g"/>'
                   % (fill, fill_opacity))
    return svg(74, 34, '<rect x="0.5" y="0.5" width="73" height="33" rx="4" fill="%s" fill-opacity="%g" '
               'stroke="%s" stroke-width="1"/>' % (fill or "none", fill_opacity, stroke))


def cross_path(size, length, colour, width):
    c = size / 2.0
    h = length / 2.0
    return ('<path d="M%g %g L%g %g M%g %g L%g %g" stroke="%s" stroke-width="%g" stroke-linecap="round"/>'
            % (c - h, c - h, c + h, c + h, c + h, c - h, c - h, c + h, colour, width))


def cross(size, length, colour, width, backdrop=None):
    body = ''
    if backdrop:
        body = '<circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (size / 2.0, size / 2.0, size * 0.3, backdrop)
    return svg(size, size, body + cross_path(size, length, colour, width))


def chevron(size, direction, colour, opacity=1.0, width=1.5):
    c = size / 2.0
    a = size * 0.22
    if direction == "right":
        d = "M%g %g L%g %g L%g %g" % (c - a / 2, c - a, c + a / 2, c, c - a / 2, c + a)
    else:
        d = "M%g %g L%g %g L%g %g" % (c - a, c - a / 2, c, c + a / 2, c + a, c - a / 2)
    return svg(size, size, '<path d="%s" fill="none" stroke="%s" stroke-opacity="%g" stroke-width="%g" '
               'stroke-linecap="round" stroke-linejoin="round"/>' % (d, colour, opacity, width))


def check_mark(size, colour, width):
    s = size
    return ('<path d="M%g %g L%g %g L%g %g" fill="none" stroke="%s" stroke-width="%g" stroke-linecap="round" '
            'stroke-linejoin="round"/>' % (s * 0.25, s * 0.52, s * 0.43, s * 0.7, s * 0.76, s * 0.32, colour, width))


def dialog_icon(kind):
    # 60 x 60 message dialog icons: a filled badge with a white sign.
    if kind == "success":
        return svg(60, 60, '<circle cx="30" cy="30" r="26" fill="%s"/>' % DIALOG_ACTIVE + check_mark(60, WHITE, 4))
    if kind == "warning":
        return svg(60, 60, '<path d="M30 6 L56 52 L4 52 Z" fill="%s" stroke="%s" stroke-width="2" '
                   'stroke-linejoin="round"/><rect x="28" y="20" width="4" height="18" rx="2" fill="%s"/>'
                   '<circle cx="30" cy="45" r="2.5" fill="%s"/>' % (WARNING, WARNING, DIALOG_DARK, DIALOG_DARK))
    return svg(60, 60, '<circle cx="30" cy="30" r="26" fill="%s"/><rect x="28" y="15" width="4" height="21" '
               'rx="2" fill="%s"/><circle cx="30" cy="43" r="2.5" fill="%s"/>' % (ATTENTION, WHITE, WHITE))


def warning_sign(size, colour, stroke_width):
    s = size
    return svg(s, s, '<path d="M%g %g L%g %g L%g %g Z" fill="none" stroke="%s" stroke-width="%g" '
               'stroke-linejoin="round"/><path d="M%g %g L%g %g" stroke="%s" stroke-width="%g" '
               'stroke-linecap="round"/><circle cx="%g" cy="%g" r="%g" fill="%s"/>'
               % (s / 2, s * 0.1, s * 0.92, s * 0.86, s * 0.08, s * 0.86, colour, stroke_width,
                  s / 2, s * 0.38, s / 2, s * 0.6, colour, stroke_width, s / 2, s * 0.72, stroke_width * 0.6, colour))


def wordmark(w, h, text, colour, size, spacing=0, weight="bold"):
    return svg(w, h, '<text x="%g" y="%g" text-anchor="middle" font-family="%s" font-weight="%s" font-size="%g" '
               'letter-spacing="%g" fill="%s">%s</text>' % (w / 2.0, h / 2.0 + size * 0.36, FONT, weight, size,
                                                            spacing, colour, text))


def play_button(sign):
    # 50 x 50 round buttons of the playback bar: a white ring with the action's sign.
    body = '<circle cx="25" cy="25" r="22" fill="none" stroke="%s" stroke-width="1.5"/>' % WHITE
    if sign == "stop":
        body += '<rect x="19" y="19" width="12" height="12" fill="%s"/>' % WHITE
    elif sign == "play":
        body += '<path d="M21 17 L34 25 L21 33 Z" fill="%s"/>' % WHITE
    elif sign == "pause":
        body += '<rect x="19" y="18" width="4" height="14" fill="%s"/><rect x="27" y="18" width="4" height="14" ' \
                'fill="%s"/>' % (WHITE, WHITE)
    return svg(50, 50, body)


def loop_icon(colour):
    return svg(34, 34, '<path d="M11 13 H21 A5 5 0 0 1 21 23 H13" fill="none" stroke="%s" stroke-width="1.5"/>'
               '<path d="M20 10 L23.5 13 L20 16 Z" fill="%s"/><path d="M14 20 L10.5 23 L14 26 Z" fill="%s"/>'
               '<path d="M13 23 A5 5 0 0 1 11 13" fill="none" stroke="%s" stroke-width="1.5"/>'
               % (colour, colour, colour, colour))


def gauge_ring(size, ring_diameter, thickness, tick_length, tick_width):
    c = size / 2.0
    r = ring_diameter / 2.0 - thickness / 2.0
    top = c - ring_diameter / 2.0
    return svg(size, size, '<circle cx="%g" cy="%g" r="%g" fill="none" stroke="%s" stroke-width="%g"/>'
               '<rect x="%g" y="%g" width="%g" height="%g" fill="%s"/>'
               % (c, c, r, WHITE, thickness, c - tick_width / 2.0, top, tick_width, tick_length, WHITE))


def pattern(colour, opacity):
    # Diagonal from the bottom left to the top right corner; tiles into a hatch.
    return svg(6, 6, '<path d="M-1 7 L7 -1" stroke="%s" stroke-opacity="%g" stroke-width="1"/>' % (colour, opacity))


def glyph(body, colour):
    # A 34 x 34 toolbar glyph: lines 1.5 wide in one colour, no fill unless the body asks.
    return svg(34, 34, '<g fill="none" stroke="%s" stroke-width="1.5" stroke-linecap="round" '
               'stroke-linejoin="round">%s</g>' % (colour, body.replace("{c}", colour)))


# Camera view toolbar glyphs, drawn in white and, as "-selected" (or "-on"), in the active green.
TOOLBAR_GLYPHS = {
    "wifi-preview": '<path d="M9 15 A11 11 0 0 1 25 15 M12 18.5 A6.5 6.5 0 0 1 22 18.5"/>'
                    '<circle cx="17" cy="22.5" r="1.5" fill="{c}" stroke="none"/>',
    "sdi-preview": '<circle cx="17" cy="17" r="7"/><circle cx="17" cy="17" r="2.5"/><path d="M17 8 V6 M17 28 V26"/>',
    "spirit-level": '<rect x="7" y="12.5" width="20" height="9" rx="4.5"/><circle cx="17" cy="17" r="2"/>'
                    '<path d="M13 12.5 V21.5 M21 12.5 V21.5"/>',
    "stillimage": '<rect x="8" y="10" width="18" height="14" rx="1.5"/><path d="M15 14 V20 M19 14 V20"/>',
    "illuminant": '<circle cx="17" cy="17" r="4.5"/><path d="M17 7 V9.5 M17 24.5 V27 M7 17 H9.5 M24.5 17 H27 '
                  'M10 10 L11.8 11.8 M22.2 22.2 L24 24 M24 10 L22.2 11.8 M11.8 22.2 L10 24"/>',
    "clipping-high": '<path d="M9 11 H25"/><path d="M17 25 V14 M12.5 18.5 L17 14 L21.5 18.5"/>',
    "clipping-low": '<path d="M9 23 H25"/><path d="M17 9 V20 M12.5 15.5 L17 20 L21.5 15.5"/>',
    "zebra": '<rect x="8" y="8" width="18" height="18" rx="2"/><path d="M8 16 L16 8 M8 22 L22 8 M12 26 L26 12 '
             'M18 26 L26 18"/>',
    "rectilinear": '<rect x="7" y="10" width="20" height="14" rx="1"/><path d="M7 17 H27 M17 10 V24"/>',
    "fisheye": '<circle cx="17" cy="17" r="9"/><path d="M8 17 H26 M17 8 V26"/><ellipse cx="17" cy="17" rx="4.5" ry="9"/>',
    "lefteye": '<path d="M7 17 Q17 8 27 17 Q17 26 7 17 Z"/><circle cx="13" cy="17" r="2.5" fill="{c}" stroke="none"/>',
    "righteye": '<path d="M7 17 Q17 8 27 17 Q17 26 7 17 Z"/><circle cx="21" cy="17" r="2.5" fill="{c}" stroke="none"/>',
    "seams": '<rect x="7" y="10" width="20" height="14" rx="1"/><path d="M13 10 V24 M21 10 V24" stroke-dasharray="2 2"/>',
    "hmd": '<path d="M7 13 H27 V22 H21 L19 19 H15 L13 22 H7 Z"/><path d="M7 15 H5 M27 15 H29"/>',
    "rotate-horizontal": '<path d="M9 17 A8 8 0 1 1 12 23.2"/><path d="M9 12.5 V17 H13.5"/>',
    "rotate-horizontal-back": '<path d="M25 17 A8 8 0 1 0 22 23.2"/><path d="M25 12.5 V17 H20.5"/>',
    "seams-reset": '<path d="M11 17 A6 6 0 1 1 13 21.5"/><path d="M11 13 V17 H15"/>',
    "expand": '<path d="M8 14 V8 H14 M20 8 H26 V14 M26 20 V26 H20 M14 26 H8 V20"/>',
    "contract": '<path d="M14 8 V14 H8 M26 14 H20 V8 M20 26 V20 H26 M8 20 H14 V26"/>',
}
GLYPH_PICTURES = {
    # name: (glyph, selected name or None)
    "icon-wifi-preview-off": ("wifi-preview", "icon-wifi-preview-on"),
    "icon-sdi-preview-off": ("sdi-preview", "icon-sdi-preview-on"),
    "icon-spirit-level-34": ("spirit-level", "icon-spirit-level-34-selected"),
    "icon-rotate-horizontal": ("rotate-horizontal", None),
    "icon-rotate-horizontal-back": ("rotate-horizontal-back", None),
    "icon-stillimage-34": ("stillimage", "icon-stillimage-34-selected"),
    "icon-illuminant-34": ("illuminant", "icon-illuminant-34-selected"),
    "icon-clipping-high-34": ("clipping-high", "icon-clipping-high-34-selected"),
    "icon-clipping-low-34": ("clipping-low", "icon-clipping-low-34-selected"),
    "icon-zebra-34": ("zebra", "icon-zebra-34-selected"),
    "icon-rectilinear-34": ("rectilinear", "icon-rectilinear-34-selected"),
    "icon-fisheye-34": ("fisheye", "icon-fisheye-34-selected"),
    "icon-hmd-off": ("hmd", "icon-hmd-on"),
    "icon-lefteye-34": ("lefteye", "icon-lefteye-34-selected"),
    "icon-righteye-34": ("righteye", "icon-righteye-34-selected"),
    "icon-seams-34": ("seams", "icon-seams-34-selected"),
    "icon-seams-reset-34": ("seams-reset", "icon-seams-reset-34-pressed"),
    "icon-expand-34": ("expand", None),
    "icon-contract-34": ("contract", None),
}


# name: (width, height, 2x width, 2x height, svg)
PICTURES = {
    # Indicator light.
    "button-dot-off": (6, 6, 12, 12, dot(6, BACKGROUND_DARK)),
    "button-dot-active": (6, 6, 12, 12, dot(6, ACTIVE_BRIGHT)),
    "button-dot-attention": (6, 6, 12, 12, dot(6, ATTENTION_BRIGHT)),
    "button-dot-remote": (6, 6, 12, 12, dot(6, REMOTE_BRIGHT)),
    "button-overlay-dot": (6, 6, 12, 12, dot(6, WHITE)),
    # Text button backgrounds, plain and over the picture.
    "button": (74, 34, 148, 68, button(CONTROL)),
    "button-active": (74, 34, 148, 68, button(ACTIVE_MEDIUM)),
    "button-attention": (74, 34, 148, 68, button(ATTENTION)),
    "button-remote": (74, 34, 148, 68, button(REMOTE)),
    "button-normal": (74, 34, 148, 68, button(WHITE, "#C8C8C8")),
    "button-overlay": (74, 34, 148, 68, button(BACKGROUND_DARK, WHITE, 0.3)),
    "button-overlay-active": (74, 34, 148, 68, button(ACTIVE_MEDIUM, ACTIVE_BRIGHT, 0.6)),
    "button-overlay-attention": (74, 34, 148, 68, button(ATTENTION, ATTENTION_BRIGHT, 0.6)),
    "button-overlay-remote": (74, 34, 148, 68, button(REMOTE, REMOTE_BRIGHT, 0.6)),
    # Dialog window and form controls.
    "icon-dialog-titlebar-close": (30, 30, 60, 60, cross(30, 8, DIALOG_MEDIUM, 1.5)),
    "icon-dialog-titlebar-close-on": (30, 30, 60, 60, cross(30, 8, DIALOG_DARK, 1.5, "#D6D6D6")),
    "icon-dialog-dropdown": (20, 20, 40, 40, svg(20, 20, '<path d="M7 8.5 L10 5 L13 8.5 Z M7 11.5 L10 15 L13 11.5 Z" '
                                                         'fill="%s"/>' % DIALOG_DARK)),
    "icon-dropdown-arrow": (6, 3, 12, 6, svg(6, 3, '<path d="M0 0 L6 0 L3 3 Z" fill="%s"/>' % WHITE)),
    "icon-dialog-close": (26, 26, 52, 52, svg(26, 26, '<circle cx="13" cy="13" r="12" fill="none" stroke="%s"/>'
                                              % WHITE + cross_path(26, 8, WHITE, 1.5))),
    "icon-dialog-show": (10, 10, 20, 20, chevron(10, "right", DIALOG_MEDIUM, 1.0, 1.2)),
    "icon-dialog-hide-on": (10, 10, 20, 20, chevron(10, "down", DIALOG_DARK, 1.0, 1.2)),
    "icon-dialog-checkbox-on": (14, 14, 28, 28, svg(14, 14, check_mark(14, WHITE, 1.6))),
    "icon-dialog-radiobutton": (16, 16, 30, 30, ring(16, "#BDBDBD", 1, WHITE, 1.0)),
    "icon-dialog-radiobutton-on": (16, 16, 30, 30, svg(16, 16, '<circle cx="8" cy="8" r="7.5" fill="%s"/>'
                                                               '<circle cx="8" cy="8" r="3" fill="%s"/>'
                                                       % (DIALOG_ACTIVE, WHITE))),
    "icon-dialog-success-60": (60, 60, 120, 120, dialog_icon("success")),
    "icon-dialog-warning-60": (60, 60, 120, 120, dialog_icon("warning")),
    "icon-dialog-critical-60": (60, 60, 120, 120, dialog_icon("critical")),
    "checkbox": (20, 20, 40, 40, svg(20, 20, '<rect x="2.5" y="2.5" width="15" height="15" rx="2" fill="none" '
                                             'stroke="%s" stroke-opacity="0.75"/>' % WHITE)),
    "checkbox-selected": (20, 20, 40, 40, svg(20, 20, '<rect x="2.5" y="2.5" width="15" height="15" rx="2" '
                                                      'fill="%s" stroke="%s"/>' % (ACTIVE, ACTIVE_BRIGHT)
                                              + check_mark(20, WHITE, 2))),
    # Headers and patterns.
    "icon-groupheader-open": (16, 16, 32, 32, chevron(16, "down", WHITE, 0.9)),
    "icon-groupheader-closed": (16, 16, 32, 32, chevron(16, "right", WHITE, 0.4)),
    "pattern-exclude": (6, 6, 12, 12, pattern(WHITE, 1.0)),
    "pattern-exclude-dark": (6, 6, 12, 12, pattern("#000000", 1.0)),
    # Notifications.
    "icon-notification-overlay-success": (70, 70, 140, 140, ring(70, WHITE, 1.5)),
    "icon-notification-warning": (70, 70, 140, 140, warning_sign(70, WHITE, 2)),
    "icon-notification-warning-16": (16, 16, 32, 32, warning_sign(16, WARNING, 1.2)),
    # Wordmarks of our own.
    "logo-dialog-kelto": (64, 20, 128, 40, wordmark(64, 20, "VEXO", DIALOG_DARK, 15, 2)),
    "logo-vexo-white": (102, 30, 204, 60, wordmark(102, 30, "VEXO", WHITE, 24, 4)),
    "descriptor-vistel-white": (290, 30, 580, 60, wordmark(290, 30, "VEXO VISTEL", WHITE, 20, 6, "300")),
    # Playback bar.
    "icon-stop-50": (50, 50, 100, 100, play_button("stop")),
    "icon-play-50": (50, 50, 100, 100, play_button("play")),
    "icon-pause-50": (50, 50, 100, 100, play_button("pause")),
    "icon-empty-50": (50, 50, 100, 100, play_button("empty")),
    "icon-loop-34": (34, 34, 68, 68, loop_icon(WHITE)),
    "icon-loop-34-selected": (34, 34, 68, 68, loop_icon(ACTIVE_BRIGHT)),
    "icon-placeholder-34": (34, 34, 68, 68, svg(34, 34, '<rect x="9.5" y="9.5" width="15" height="15" rx="2" '
                                                        'fill="none" stroke="%s"/>' % WHITE)),
    "icon-placeholder-34-selected": (34, 34, 68, 68, svg(34, 34, '<rect x="9.5" y="9.5" width="15" height="15" '
                                                                 'rx="2" fill="%s" stroke="%s"/>'
                                                         % (ACTIVE_BRIGHT, ACTIVE_BRIGHT))),
    # Sliders.
    "slider-rail-12": (22, 12, 44, 24, rail(22, 12, fill=CONTROL)),
    "slider-overlay-rail-12": (22, 12, 44, 24, rail(22, 12, outline=WHITE)),
    "slider-rail": (23, 13, 46, 26, rail(23, 13, fill=CONTROL)),
    "slider-overlay-rail": (23, 13, 46, 26, rail(23, 13, fill=WHITE)),
    "slider-handle": (44, 44, 88, 88, ring(44, ACTIVE_BRIGHT, 1.5, ACTIVE_BRIGHT, 26 / 255.0, 40)),
    "slider-remote-handle": (44, 44, 88, 88, ring(44, REMOTE_BRIGHT, 1.5, REMOTE_BRIGHT, 26 / 255.0, 40)),
    "slider-overlay-handle": (44, 44, 88, 88, ring(44, WHITE, 1.5, WHITE, 77 / 255.0, 40)),
    "slider-handle-new": (43, 43, 88, 88, ring(43, ACTIVE_BRIGHT, 1.5, diameter=40)),
    "slider-overlay-handle-new": (43, 43, 88, 88, ring(43, WHITE, 1.5, diameter=40)),
    "slider-handle-current": (5, 5, 10, 10, dot(5, ACTIVE_BRIGHT)),
    "slider-overlay-handle-current": (5, 5, 10, 10, dot(5, WHITE)),
    "slider-value-current": (6, 6, 12, 12, dot(6, ACTIVE_BRIGHT)),
    "slider-remote-value-current": (6, 6, 12, 12, dot(6, REMOTE_BRIGHT)),
    "slider-overlay-value-current": (6, 6, 12, 12, dot(6, WHITE)),
    "slider-value-new": (1, 10, 2, 20, line(1, 10, ACTIVE_BRIGHT)),
    "slider-remote-value-new": (1, 10, 2, 20, line(1, 10, REMOTE_BRIGHT)),
    "slider-overlay-value-new": (1, 10, 2, 20, line(1, 10, WHITE)),
    "slider-value-old": (1, 10, 2, 20, line(1, 10, WHITE, 76 / 255.0)),
    # Gauges.
    "circle-bar-background": (120, 120, 240, 240, gauge_ring(120, 120, 2, 8, 2)),
    "circle-bar-background-small": (92, 92, 184, 184, gauge_ring(92, 88, 2, 9, 2)),
}

# Camera view: toolbar glyphs and the spirit level's dots and ring.
for _name, (_glyph, _selected) in GLYPH_PICTURES.items():
    PICTURES[_name] = (34, 34, 68, 68, glyph(TOOLBAR_GLYPHS[_glyph], WHITE))
    if _selected:
        PICTURES[_selected] = (34, 34, 68, 68, glyph(TOOLBAR_GLYPHS[_glyph], ACTIVE))
PICTURES["circle-spirit-level-green-34"] = (12, 12, 24, 24, dot(12, ACTIVE))
PICTURES["circle-spirit-level-purple-34"] = (12, 12, 24, 24, dot(12, LEVEL_PURPLE))
PICTURES["circle-spirit-level-grey-34"] = (34, 34, 68, 68, ring(34, "#9A9A9A", 1.5))


def render(svg_text, width, height, path, workdir):
    source = os.path.join(workdir, "picture.svg")
    with open(source, "w") as f:
        f.write(svg_text)
    subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), "-f", "png", "-o", path, source],
                   check=True)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "qmllib", "images")
    os.makedirs(out, exist_ok=True)
    files = []
    with tempfile.TemporaryDirectory() as workdir:
        for name in sorted(PICTURES):
            w, h, w2, h2, svg_text = PICTURES[name]
            render(svg_text, w, h, os.path.join(out, name + ".png"), workdir)
            render(svg_text, w2, h2, os.path.join(out, name + "@2x.png"), workdir)
            files += [name + ".png", name + "@2x.png"]
    with open(os.path.join(out, "images.cmake"), "w") as f:
        f.write("# Written by tools/gen_images.py: the pictures of the resource bundle.\n")
        f.write("set(QMLLIB_IMAGES\n")
        for name in files:
            f.write("  images/%s\n" % name)
        f.write(")\n")
    print("%d pictures written to %s" % (len(files), out))


if __name__ == "__main__":
    main()
