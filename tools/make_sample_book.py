#!/usr/bin/env python3
"""Writes the sample book under examples/sample: BOOK.CFG and its chapters.

The book is our own text. Files use CR LF line ends, as the reader expects.
Run it again after editing the texts below; the output is deterministic.
"""
import os
import random
import textwrap

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "examples", "sample")

TITLES = ["The Harbour Light", "A Sample Book for Quire", "Written for the Quire project"]

SHORT_CHAPTERS = [
    ("Welcome aboard", "WELCOME.TXT", """
This is a small book made to show what the reader can do. Every entry of the
menu is a chapter: a plain text file in this directory, named in BOOK.CFG.

Move the bar with the arrow keys and press Enter to open a chapter. In a
chapter, PgUp and PgDn turn the pages, Home and End jump to the start and the
end, S searches, P prints, the digits 1 to 9 scroll the text by itself, and
F1 shows every key. Esc takes you back to this menu; Esc in the menu ends the
program.

The chapters tell the story of a harbour light on a small island, and of the
people who kept it burning for a hundred years."""),
    ("The island", "ISLAND.TXT", """
The island is a long ridge of grey stone, half a mile from the mainland, with
a single beach on its lee side. Nothing grows there but thrift and a little
grass. In spring the terns come back and shout at anyone who walks the path.

The light stands at the northern end, on the highest rock. From its gallery
one can see the whole coast: the town with its church, the river mouth, the
sandbanks that change their shape every winter, and the open sea."""),
    ("Building the tower", "TOWER.TXT", """
The tower was built in the summer of a dry year. The stone came from the
island itself; the lantern, the lens and the iron stair came by boat from the
town, in pieces, each wrapped in sailcloth.

Forty men worked on it. They slept in tents on the beach and ate what the
boats brought. When the last course of stone was laid they lit a fire on the
top, and the town answered with its church bell."""),
    ("The first keeper", "KEEPER1.TXT", """
The first keeper was a carpenter who had lost a hand at sea. He kept a log in
a neat, slanting script, and every evening he wrote the same three lines:
the weather, the ships he had seen, and the hour at which he lit the lamp.

He kept bees in a box behind the oil store, and he claimed that their honey
tasted of salt."""),
    ("Oil and wicks", "OIL.TXT", """
Before the lamp was changed to gas, the light burned oil: first whale oil,
later colza, later paraffin. A keeper's night was a round of small tasks:
trim the wicks, wind the clockwork that turned the lens, wipe the glass,
write the log, and climb the stair again an hour later."""),
    ("The great storm", "STORM.TXT", """
In the great storm the sea came over the lower rocks and into the yard. The
keeper and his wife carried the oil up into the tower, one can at a time, and
stayed there for two days while the water ran through the rooms below.

The light never went out. A schooner that rounded the point on the second
night reported it, and the town sent a boat as soon as the sea allowed."""),
    ("Signals", "SIGNALS.TXT", """
Every light has its character, so that a sailor can tell it from the others:
ours shows two white flashes every ten seconds. On the chart it is written
Fl(2) 10s, and fishermen call it the blinker."""),
    ("Visitors", "VISITORS.TXT", """
Visitors came in summer: painters, a bishop, schoolchildren, a man who wanted
to measure the height of the tower with a barometer and a boy who did it with
a piece of string and a stone."""),
    ("The keeper's children", "CHILDREN.TXT", """
Three children grew up on the island. They rowed to school in the town when
the sea was calm and had lessons from their mother when it was not. The
youngest learned to read from the log books."""),
    ("Winter", "WINTER.TXT", """
In winter the boats came seldom. The keepers lived on salt fish, potatoes and
tea, and counted the days by the candles they burned."""),
    ("The last keeper", "KEEPER2.TXT", """
The last keeper left when the light was made automatic. He locked the door,
gave the key to the harbour master and never came back to the island, though
he could see the two flashes from his kitchen window every night."""),
    ("The light today", "TODAY.TXT", """
Today the light runs on a battery charged by the sun. A man from the harbour
board comes twice a year to look at it. The terns have the island to
themselves again."""),
    ("Notes", "NOTES.TXT", """
The people and places in this book are invented. The book exists to give the
reader something to read: short chapters for the menu, a long one for paging
and searching, and one with lines wider than the screen."""),
]

LONG_TITLE, LONG_FILE = "The log of the light", "LOG.TXT"
WIDE_TITLE, WIDE_FILE = "Wide pages", "WIDE.TXT"

WEATHER = ["calm", "light airs", "fresh breeze", "strong wind", "gale", "fog", "rain",
           "clear and cold", "haze", "squalls", "swell from the west", "snow showers"]
SHIPS = ["a schooner bound north", "two fishing boats", "the mail steamer", "no ships",
         "a collier at anchor", "a yacht from the south", "the pilot boat", "three trawlers",
         "a barque under full sail", "the lifeboat on exercise"]
TASKS = ["cleaned the lens", "painted the gallery rail", "mended the boat", "carried oil",
         "wound the clock twice", "repaired the stair", "wrote to the board", "mended nets",
         "whitewashed the yard wall", "took the soundings"]
MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August",
          "September", "October", "November", "December"]


def crlf(lines):
    return "".join(line + "\r\n" for line in lines).encode("cp437")


def paragraph_lines(text):
    lines = []
    for para in text.strip().split("\n\n"):
        lines.extend(textwrap.wrap(" ".join(para.split()), 76))
        lines.append("")
    return lines


def long_log():
    rng = random.Random(1871)
    lines = ["THE LOG OF THE HARBOUR LIGHT", "", "Kept by the keepers, one line a day.", ""]
    day = 0
    while len(lines) < 1200:
        month = MONTHS[(day // 30) % 12]
        year = 1871 + day // 360
        if day % 30 == 0:
            lines += ["", f"{month.upper()} {year}", ""]
        entry = (f"{month[:3]} {day % 30 + 1:2d}, {year}: {rng.choice(WEATHER)}; "
                 f"{rng.choice(SHIPS)}; {rng.choice(TASKS)}.")
        lines.append(entry[:78])
        if day == 517:
            lines.append("A whale seen off the point at noon, blowing twice. Lit at seven.")
        day += 1
    lines += ["", "Here the log ends. The light was made automatic the next spring."]
    return lines


def wide_chapter():
    lines = ["This chapter has lines wider than the screen. The viewer shows the first",
             "79 characters of each line; printing sends every line whole.", ""]
    for i in range(1, 41):
        width = 60 + (i * 7) % 140
        text = f"Line {i:2d} is {width} characters wide: "
        filler = "the light turns and the sea answers, "
        while len(text) < width:
            text += filler
        lines.append(text[:width])
    return lines


def main():
    os.makedirs(OUT, exist_ok=True)
    entries = [(t, f) for t, f, _ in SHORT_CHAPTERS[:1]]
    entries += [(LONG_TITLE, LONG_FILE), (WIDE_TITLE, WIDE_FILE)]
    entries += [(t, f) for t, f, _ in SHORT_CHAPTERS[1:]]
    for title, name, text in SHORT_CHAPTERS:
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(crlf(paragraph_lines(text)))
    with open(os.path.join(OUT, LONG_FILE), "wb") as f:
        f.write(crlf(long_log()))
    with open(os.path.join(OUT, WIDE_FILE), "wb") as f:
        f.write(crlf(wide_chapter()))

    cfg = TITLES + ["", ""]
    entry_lines = [t for t, _ in entries]
    cfg += entry_lines + [""] * (45 - len(entry_lines))
    cfg += [f for _, f in entries]
    with open(os.path.join(OUT, "BOOK.CFG"), "wb") as f:
        f.write(crlf(cfg))


if __name__ == "__main__":
    main()
