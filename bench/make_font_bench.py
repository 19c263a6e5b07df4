#!/usr/bin/env python3
"""Writes the inputs of the embedded-font measurements in bench/README.md
into the folder given (default /tmp/fb): wqy.ass, a template whose style is
WenQuanYi Micro Hei; eps/, ten 1,000-line Chinese episodes made from 2,000
GB2312 hanzi; bil.srt, the bilingual corpus file; u8.srt, 400,000
bilingual subtitles (42 MB)."""

import os
import random
import shutil
import sys

out = sys.argv[1] if len(sys.argv) > 1 else "/tmp/fb"
here = os.path.dirname(os.path.abspath(__file__))
os.makedirs(os.path.join(out, "eps"), exist_ok=True)

with open(os.path.join(out, "wqy.ass"), "w", encoding="utf-8") as f:
    f.write("[Script Info]\nPlayResX: 1920\nPlayResY: 1080\n\n[V4+ Styles]\n"
            "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
            "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
            "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
            "Style: Default,WenQuanYi Micro Hei,56,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,"
            "0,0,0,0,100,100,0,0,1,2,1,2,10,10,30,1\n")


def time(ms):
    return "%02d:%02d:%02d,%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)


hanzi = []
for hi in range(0xB0, 0xD8):
    for lo in range(0xA1, 0xFF):
        try:
            hanzi.append(bytes([hi, lo]).decode("gb2312"))
        except UnicodeDecodeError:
            pass
hanzi = hanzi[:2000]
random.seed(7)
cues = []
for i in range(1, 1001):
    line = "".join(random.choice(hanzi) for _ in range(random.randint(8, 18)))
    cues.append("%d\n%s --> %s\n%s\n" % (i, time(i * 3000), time(i * 3000 + 2500), line))
episode = "\n".join(cues)
for n in range(1, 11):
    with open(os.path.join(out, "eps", "ep%d.srt" % n), "w", encoding="utf-8") as f:
        f.write(episode)

corpus = os.path.join(here, "..", "..", "shared", "corpus", "srt",
                      "cdown-srt__tests__srt_samples__monsters-win.srt")
shutil.copyfile(corpus, os.path.join(out, "bil.srt"))

zh = "我们今天去公园散步天气很好你觉得怎么样"
with open(os.path.join(out, "u8.srt"), "w", encoding="utf-8") as f:
    f.write("\n".join("%d\n%s --> %s\n%s\nThis is line number %d of the film.\n"
                      % (i, time(i * 1000), time(i * 1000 + 900), zh[i % 7:i % 7 + 9], i)
                      for i in range(1, 400001)))
