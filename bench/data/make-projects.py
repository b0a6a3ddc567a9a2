#!/usr/bin/env python3
# Writes the projects the render benchmark is measured with:
#   four_layers.vlp2     1920x1080, a group control over four moving, turning, scaling and
#                        fading figures, 60 frames
#   hundred_objects.vlp2 1920x1080, 100 small figures on 100 layers, 60 frames
#   far_radial.vlp2      1920x1080, a 1080-pixel square under a radial blur of range 80
#                        centred at (2000, 2000), its picture grown, 10 frames
#   flash_radial_lens.vlp2 1920x1080, a 360-pixel square under a flash, a radial blur and a
#                        lens blur, 10 frames
import os

HERE = os.path.dirname(os.path.abspath(__file__))
SCENE = ("[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width=1920\r\nvideo.height=1080\r\n"
         "video.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\ncursor.frame=0\r\n"
         "display.frame=0\r\ndisplay.layer=0\r\ndisplay.zoom=10000\r\ndisplay.order=0\r\n"
         "display.camera=\r\n")
LAST = 59


def figure(index, layer, size, colour, output):
    lines = [f"[{index}]", f"layer={layer}", f"frame=0,{LAST}",
             f"[{index}.0]", "effect.name=図形", "図形の種類=四角形", f"サイズ={size:.2f}",
             f"色={colour}", f"[{index}.1]", "effect.name=標準描画"]
    lines += [f"{key}={value}" for key, value in output]
    return "\r\n".join(lines) + "\r\n"


def write(name, body):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(("[project]\r\n" + SCENE + body).encode("utf-8"))


group = ("[0]\r\nlayer=0\r\nframe=0,%d\r\n[0.0]\r\neffect.name=グループ制御\r\n"
         "Z軸回転=0.00,30.00,直線移動,0\r\n" % LAST)
colours = ["ff4040", "40ff40", "4040ff", "ffff40"]
body = group
for i in range(4):
    body += figure(i + 1, i + 1, 400, colours[i], [
        ("X", f"{-600 + i * 100:.2f},{600 - i * 100:.2f},直線移動,0"),
        ("Y", f"{-200 + i * 100:.2f},直線移動,0"),
        ("Z軸回転", "0.00,360.00,直線移動,0"),
        ("拡大率", "50.000,150.000,直線移動,0"),
        ("透明度", "0.00,50.00,直線移動,0"),
    ])
write("four_layers.vlp2", body)

body = ""
for i in range(100):
    x = -900 + (i % 10) * 200
    y = -450 + (i // 10) * 100
    body += figure(i, i, 40, "%02x80c0" % (i * 2), [("X", f"{x:.2f}"), ("Y", f"{y:.2f}")])
write("hundred_objects.vlp2", body)


def filtered(size, filters):
    """One square of `size` under `filters` (name and items each), for 10 frames."""
    lines = ["[0]", "layer=0", "frame=0,9", "[0.0]", "effect.name=図形", "図形の種類=四角形",
             f"サイズ={size:.2f}", "色=ff8040"]
    for number, (name, items) in enumerate(filters + [("標準描画", [])], start=1):
        lines += [f"[0.{number}]", f"effect.name={name}"]
        lines += [f"{key}={value}" for key, value in items]
    return "\r\n".join(lines) + "\r\n"


write("far_radial.vlp2", filtered(1080, [
    ("放射ブラー", [("範囲", "80.00"), ("X", "2000.0"), ("Y", "2000.0")])]))
write("flash_radial_lens.vlp2", filtered(360, [
    ("閃光", [("強さ", "80.0"), ("X", "100.0"), ("Y", "-50.0")]),
    ("放射ブラー", [("範囲", "20.00"), ("X", "100.0"), ("Y", "50.0")]),
    ("レンズブラー", [("範囲", "15"), ("光の強さ", "32")])]))
