#!/usr/bin/env python3
"""Prints "angle sine cosine" for every whole angle from -720 to 720 degrees
and for the ends of a 32-bit signed angle, each value the true sine or
cosine times 10000 rounded to the nearest integer. The angle is reduced to
a whole turn exactly first, so that the large ones lose nothing."""
import math


def scaled(function, degrees):
    return round(function(math.radians(degrees % 360)) * 10000)


angles = list(range(-720, 721)) + [2**31 - 1, -2**31, -(2**31 - 1)]
for angle in angles:
    print(angle, scaled(math.sin, angle), scaled(math.cos, angle))
