#!/usr/bin/python3
"""How much of a Chinese text lies in words of OpenCC's phrase dictionary
(STPhrases, longest match from the left as the segmentation takes them):
the share of the Chinese characters in such words, and how many different
words they are. The figure bench/make_zh_episodes.py is set by.

    bench/zh_phrase_share.py FILE..."""
import os
import sys


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "data", "opencc", "STPhrases.txt"), encoding="utf-8") as f:
        words = {line.split("\t", 1)[0] for line in f if "\t" in line}
    longest = max(map(len, words))
    for path in sys.argv[1:]:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        inside = outside = 0
        seen = set()
        for line in text.split("\n"):
            i = 0
            while i < len(line):
                n = next((n for n in range(min(longest, len(line) - i), 1, -1)
                          if line[i:i + n] in words), 0)
                if n:
                    inside += n
                    seen.add(line[i:i + n])
                    i += n
                else:
                    outside += "\u4e00" <= line[i] <= "\u9fff"
                    i += 1
        share = inside / max(1, inside + outside)
        print(f"{path}: {share:.1%} of the Chinese characters in {len(seen)} different words")


main()
