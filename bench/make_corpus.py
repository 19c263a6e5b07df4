#!/usr/bin/python3
"""Writes the conversion benchmark's corpus: 1,000 SRT files of about 40 KB,
one SRT of about 40 MB, 1,000 TXT files and 200 ASS files, bilingual text,
CR LF line ends as Windows tools write them; then the same 40 MB SRT in
GB18030 and a TXT file of about 40 MB. The same seed gives the same bytes,
so runs compare."""
import os
import random
import sys

ZH = "这是一个用于测试的中文字幕句子我们需要足够长的文本来折行显示效果"
EN = "The quick brown fox jumps over the lazy dog while subtitles roll by".split()


def line(rng):
    if rng.random() < 0.5:
        n = rng.randint(6, 24)
        s = rng.randrange(len(ZH))
        return (ZH * 2)[s:s + n]
    return " ".join(rng.choice(EN) for _ in range(rng.randint(3, 12)))


def ts(ms):
    h, ms = divmod(ms, 3600000)
    m, ms = divmod(ms, 60000)
    s, ms = divmod(ms, 1000)
    return f"{h:02}:{m:02}:{s:02},{ms:03}"


def srt(rng, target_bytes, encoding="utf-8"):
    out, n, t = [], 1, 0
    size = 0
    while size < target_bytes:
        start, t = t, t + rng.randint(800, 4000)
        block = f"{n}\r\n{ts(start)} --> {ts(t)}\r\n{line(rng)}\r\n"
        if rng.random() < 0.3:
            block += line(rng) + "\r\n"
        block += "\r\n"
        out.append(block)
        size += len(block.encode(encoding))
        n, t = n + 1, t + rng.randint(0, 500)
    return "".join(out)


def ass(rng, events):
    head = ("[Script Info]\r\nScriptType: v4.00+\r\n\r\n[V4+ Styles]\r\n"
            "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
            "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
            "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\r\n"
            "Style: Default,Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,"
            "100,100,0,0,1,2,2,2,10,10,10,1\r\n\r\n[Events]\r\n"
            "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n")
    rows = []
    for i in range(events):
        s = i * 3
        rows.append(f"Dialogue: 0,0:{s // 60 % 60:02}:{s % 60:02}.00,0:{s // 60 % 60:02}:"
                    f"{s % 60:02}.90,Default,,0,0,0,,{line(rng)}\r\n")
    return head + "".join(rows)


def main():
    root = sys.argv[1]
    rng = random.Random(2026)
    for sub in ("srt", "big", "txt", "ass"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)
    for i in range(1000):
        with open(os.path.join(root, "srt", f"ep{i:04}.srt"), "w", encoding="utf-8", newline="") as f:
            f.write(srt(rng, 40_000))
    with open(os.path.join(root, "big", "movie.srt"), "w", encoding="utf-8", newline="") as f:
        f.write(srt(rng, 40_000_000))
    for i in range(1000):
        with open(os.path.join(root, "txt", f"lines{i:04}.txt"), "w", encoding="utf-8", newline="") as f:
            f.write("".join(line(rng) + "\r\n" for _ in range(rng.randint(50, 400))))
    for i in range(200):
        with open(os.path.join(root, "ass", f"script{i:03}.ass"), "w", encoding="utf-8", newline="") as f:
            f.write(ass(rng, rng.randint(100, 800)))
    # Written last, so that the files above keep their bytes.
    with open(os.path.join(root, "big", "movie-gb18030.srt"), "w", encoding="gb18030", newline="") as f:
        f.write(srt(rng, 40_000_000, "gb18030"))
    with open(os.path.join(root, "big", "lines.txt"), "w", encoding="utf-8", newline="") as f:
        size = 0
        while size < 40_000_000:
            text = line(rng) + "\r\n"
            f.write(text)
            size += len(text.encode())


if __name__ == "__main__":
    main()
