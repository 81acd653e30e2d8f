#!/usr/bin/env python3
"""Draws the viewer's images: its logo (an information sign on the card) at 64 pixels, and the
exit (an open door and an arrow) and reload (a circular arrow) actions at 48 pixels. Run it in
this folder to redraw them."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common", "images"))
from png_drawing import near_segment, png  # noqa: E402


def logo(x, y):
    # The card, and on it a round information sign.
    if not (0.06 <= x <= 0.94 and 0.18 <= y <= 0.82):
        return (0, 0, 0, 0)
    r = math.hypot(x - 0.5, y - 0.5)
    if r <= 0.26:
        if abs(x - 0.5) <= 0.045 and (0.44 <= y <= 0.66 or abs(y - 0.36) <= 0.045):
            return (255, 255, 255, 255)
        return (40, 150, 80, 255)
    return (30, 70, 140, 255)


def exit_door(x, y):
    if 0.18 <= x <= 0.52 and 0.1 <= y <= 0.9 and not (0.24 <= x <= 0.46 and 0.16 <= y <= 0.9):
        return (110, 80, 50, 255)
    if near_segment(x, y, (0.4, 0.5), (0.86, 0.5), 0.05) or \
            near_segment(x, y, (0.86, 0.5), (0.7, 0.34), 0.05) or \
            near_segment(x, y, (0.86, 0.5), (0.7, 0.66), 0.05):
        return (200, 40, 40, 255)
    return (0, 0, 0, 0)


def reload(x, y):
    r = math.hypot(x - 0.5, y - 0.5)
    angle = math.atan2(y - 0.5, x - 0.5)
    if abs(r - 0.3) <= 0.06 and not (-1.2 <= angle <= -0.2):
        return (40, 120, 200, 255)
    tip = (0.5 + 0.3 * math.cos(-0.2), 0.5 + 0.3 * math.sin(-0.2))
    if near_segment(x, y, tip, (tip[0] - 0.02, tip[1] - 0.2), 0.05) or \
            near_segment(x, y, tip, (tip[0] - 0.19, tip[1] - 0.03), 0.05):
        return (40, 120, 200, 255)
    return (0, 0, 0, 0)


png("logo.png", 64, logo)
png("exit.png", 48, exit_door)
png("reload.png", 48, reload)
