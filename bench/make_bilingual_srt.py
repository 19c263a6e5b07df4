#!/usr/bin/env python3
"""Writes the input of the bilingual layout's measurement: an SRT of about
40 MB, 400,000 subtitles of a Chinese and an English line each, CR LF line
ends. The same seed gives the same bytes.

    bench/make_bilingual_srt.py OUT.srt
"""
import random
import sys

ZH = "我们走吧这是一个很长的中文句子分成了两行你好世界今天天气很好"
EN = "Let's go this is a long English sentence split over two lines hello world".split()


def ts(ms):
    h, ms = divmod(ms, 3600000)
    m, ms = divmod(ms, 60000)
    s, ms = divmod(ms, 1000)
    return f"{h:02}:{m:02}:{s:02},{ms:03}"


def main():
    rng = random.Random(7)
    with open(sys.argv[1], "w", encoding="utf-8", newline="") as f:
        for i in range(400_000):
            start = i * 3000
            zh = "".join(rng.choice(ZH) for _ in range(rng.randint(6, 14)))
            en = " ".join(rng.choice(EN) for _ in range(rng.randint(4, 9)))
            f.write(f"{i + 1}\r\n{ts(start)} --> {ts(start + 2500)}\r\n{zh}\r\n{en}\r\n\r\n")


if __name__ == "__main__":
    main()
