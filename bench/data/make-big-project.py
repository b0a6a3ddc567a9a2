#!/usr/bin/env python3
# Writes the large project of the load benchmark: 10 000 figures, 100 layers of 100 objects
# of 10 frames one after the other (1000 frames, 1920x1080 at 30 fps), each a small square
# figure with the standard output at its own place, so that every frame shows one object a
# layer (100 at a time). PER_LAYER makes larger ones (1650: 165 000 objects, 29 MB as
# written here, 67 MB as the program saves it):
#   make-big-project.py OUT.vlp2 [PER_LAYER]
import sys

SCENE = ("[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width=1920\r\nvideo.height=1080\r\n"
         "video.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\ncursor.frame=0\r\n"
         "display.frame=0\r\ndisplay.layer=0\r\ndisplay.zoom=10000\r\ndisplay.order=0\r\n"
         "display.camera=\r\n")
LAYERS = 100
PER_LAYER = 100
LENGTH = 10


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: make-big-project.py OUT.vlp2 [PER_LAYER]")
    per_layer = int(sys.argv[2]) if len(sys.argv) == 3 else PER_LAYER
    parts = ["[project]\r\n", SCENE]
    index = 0
    for layer in range(LAYERS):
        x = -900 + (layer % 10) * 200
        y = -450 + (layer // 10) * 100
        for n in range(per_layer):
            first = n * LENGTH
            parts.append(
                f"[{index}]\r\nlayer={layer}\r\nframe={first},{first + LENGTH - 1}\r\n"
                f"[{index}.0]\r\neffect.name=図形\r\n図形の種類=四角形\r\nサイズ=40.00\r\n"
                f"色={(index * 2) % 256:02x}80c0\r\n"
                f"[{index}.1]\r\neffect.name=標準描画\r\nX={x:.2f}\r\nY={y:.2f}\r\n")
            index += 1
    with open(sys.argv[1], "wb") as f:
        f.write("".join(parts).encode("utf-8"))


main()
