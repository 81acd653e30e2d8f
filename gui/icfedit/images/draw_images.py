#!/usr/bin/env python3
"""Draws the editor's images: the logo and the controlled (accept) and uncontrolled (cancel)
marks at 16 and 48 pixels. Run it in this folder to redraw them."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common", "images"))
from png_drawing import near_segment, png  # noqa: E402


def mark(colour, strokes):
    def pixel(x, y):
        r = math.hypot(x - 0.5, y - 0.5)
        if r > 0.47:
            return (0, 0, 0, 0)
        if any(near_segment(x, y, a, b, 0.075) for a, b in strokes):
            return (255, 255, 255, 255)
        shade = 1.0 - 0.35 * r
        return tuple(int(c * shade) for c in colour) + (255,)
    return pixel


accept = mark((40, 170, 60), [((0.27, 0.52), (0.44, 0.69)), ((0.44, 0.69), (0.74, 0.33))])
cancel = mark((210, 50, 45), [((0.32, 0.32), (0.68, 0.68)), ((0.68, 0.32), (0.32, 0.68))])


def logo(x, y):
    # A card with a chip and a key ring: the trusted-boot card.
    if not (0.08 <= x <= 0.92 and 0.2 <= y <= 0.8):
        return (0, 0, 0, 0)
    if 0.18 <= x <= 0.42 and 0.36 <= y <= 0.64:
        return (230, 190, 60, 255)
    if abs(math.hypot(x - 0.68, y - 0.5) - 0.12) <= 0.035:
        return (255, 255, 255, 255)
    return (30, 70, 140, 255)


for size in (16, 48):
    png(f"accept{size}.png", size, accept)
    png(f"cancel{size}.png", size, cancel)
png("logo.png", 64, logo)
