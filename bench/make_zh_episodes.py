#!/usr/bin/python3
"""Writes 100 SRT episodes of Simplified Chinese dialogue for timing
"简繁转换": 450 subtitles each (about 24 minutes), one or two lines of 6 to
24 characters, words of OpenCC's phrase dictionary among common characters,
now and then an English line, CR LF as Windows tools write them. The same
seed gives the same bytes.

The words are as everyday text has them: 15 % of the Chinese characters
lie in words of the phrase dictionary (Debian's Simplified Chinese
translations in /usr/share/locale/zh_CN measure 14.6 %; bench/README.md
has the command), most of them a few hundred words used again and again:
1,500 drawn ones, the k-th as often as 1/k, and those that the common
characters make by chance, 3,200 different words in all. With --dense,
30 % of the pieces of a line are words drawn evenly from all 49,000,
which puts 58 % of the characters in words and the whole dictionary in
use: the hardest case.

    bench/make_zh_episodes.py [--dense] OUTDIR"""
import os
import random
import sys

COMMON = ("的一是不了人我在有他这中大来上个国到说们为子和你地出道也时年得就那要下以生会"
          "自着去之过家学对可她里后小么心多天而能好都然没日于起还发成事只作当想看文无开手"
          "十用主行方又如前所本见经头面公同三已老从动两长知民样现分将外但身些与高意进把法"
          "此实回二理美点月明其种声全工己话儿者向情部正名定女问力机给等几很业最间新什打便"
          "位因重被走电四第门相次东政海口使教西再平真听世气信北少关并内加化由却代军产入先"
          "山五太水万市眼体别处总才场师书比住员九笑性通目华报立马命张活难神数件安表原车白")
EN = "We need to leave before the storm comes back tonight".split()


def ts(ms):
    h, ms = divmod(ms, 3600000)
    m, ms = divmod(ms, 60000)
    s, ms = divmod(ms, 1000)
    return f"{h:02}:{m:02}:{s:02},{ms:03}"


def main():
    args = sys.argv[1:]
    dense = "--dense" in args
    out = [a for a in args if a != "--dense"][0]
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "data", "opencc", "STPhrases.txt"), encoding="utf-8") as f:
        words = [l.split("\t", 1)[0] for l in f if "\t" in l]
    rng = random.Random(31)
    if not dense:
        # A fixed draw of 1,500 words, the k-th used as often as 1/k
        # (Zipf): a few hundred carry most of the text, as in real text.
        vocabulary = rng.sample(words, 1500)
        weights = [1 / k for k in range(1, len(vocabulary) + 1)]

    def line():
        if rng.random() < 0.1:
            return " ".join(rng.choice(EN) for _ in range(rng.randint(3, 9)))
        text = ""
        target = rng.randint(6, 24)
        while len(text) < target:
            if dense:
                text += rng.choice(words) if rng.random() < 0.3 else rng.choice(COMMON)
            elif rng.random() < 0.035:
                text += rng.choices(vocabulary, weights)[0]
            else:
                text += rng.choice(COMMON)
        return text + rng.choice("，。！？")

    os.makedirs(out, exist_ok=True)
    for ep in range(1, 101):
        blocks, t = [], 0
        for n in range(1, 451):
            start, t = t, t + rng.randint(1200, 4000)
            text = line() + ("\r\n" + line() if rng.random() < 0.2 else "")
            blocks.append(f"{n}\r\n{ts(start)} --> {ts(t)}\r\n{text}\r\n\r\n")
            t += rng.randint(0, 600)
        with open(os.path.join(out, f"E{ep:03}.srt"), "w", encoding="utf-8", newline="") as f:
            f.write("".join(blocks))


main()
