#!/usr/bin/env python3
"""Makes a road-map data tree that road2trk converts.

The tree is what the converter expects in its working folder:

    DIR/dir1.txt                         folder list, one folder per line
    DIR/<folder>/dir2.txt                sub-folder list of that folder
    DIR/<folder>/<sub>/road/road.atr     layer header, then name records
    DIR/<folder>/<sub>/road/roadntwk.arc layer header, then arcs and vertices

Every file has CR LF line ends, as the data sets come. Road names are written
in Shift-JIS. The content is random but deterministic for a given --seed:

- every sub-folder has its own plane-rectangular zone (1 to 19, spread over
  the run), datum (code 0, Tokyo/Bessel, or 1, JGD2000/GRS80) and origin;
  origin plus vertex stays within about 145 km of the zone origin, so the
  latitudes keep two integer digits and the longitudes three;
- road names come from a pool of --names distinct names, drawn with a skew so
  that a few names occur in many sub-folders and folders (and their track
  files gather arcs from all of them); names that share the text before their
  first blank (ROUTE 12, ROUTE 305) share a track file as well;
- a share --unnamed of the arcs carries road numbers that no stored name
  record holds: either no record at all, a record with selector 0, or a
  record that is skipped for having too few commas;
- some named road numbers have a second stored record with another name
  after the first (the first counts) or a selector-0 record before it.

With --edge-cases the tree also holds arcs without vertices, an arc with one
vertex, a layer header and an arc record spread over several lines, quoted
header texts, comma-separated and three-value vertex records, a name record
longer than 120 bytes, an arc file whose header promises one arc more than it
holds and that ends in a Ctrl-Z line, an arc file whose header origin differs
from the attribute file's (only the latter counts), datum code 2, and a
sub-folder list ending in a Ctrl-Z line. All of it is valid input: a correct
converter reads the whole tree without a diagnostic.

Names are text in code page 932. With --folder-names utf8 or sjis the folders
and sub-folders get Japanese names (many of them holding a character whose
second byte is 0x5C, as 表 and ソ do); the list files name them in code page
932 and the folders are stored under their UTF-8 names (as a tree copied from
Windows by ordinary means is) or under the code page 932 bytes themselves (as
an old archive unpacked with its bytes kept is). --road-names ascii or
japanese gives every road a name in that script alone, the tree being
otherwise the same as with the default mix for the same seed.

The totals of arcs and vertices are exact. A summary goes to standard output.
"""

import argparse
import math
import os
import random
import sys
import time

CRLF = "\r\n"
CTRL_Z = "\x1a"

# Half-width of the square (metres) in which a sub-folder's vertices lie,
# around its origin, and the largest distance of an origin from the zone
# origin: 8 km + 137 km keeps every point within about 145 km.
HALF_EXTENT = 8000.0
ORIGIN_LIMIT_KM = 137

# Arcs per road: a road number stands for a stretch of road made of
# several arcs (one per piece between two junctions).
ARCS_PER_ROAD = (2.0, 6.0)

FULL_WIDTH = str.maketrans("0123456789", "０１２３４５６７８９")

# Japanese place names for street names. 表 and 十 end in the byte 0x5C in
# Shift-JIS, as a backslash would, which a converter must keep as part of
# the name.
TOWNS_JA = [
    "本町", "栄町", "駅前", "中央", "旭町", "緑町", "若葉", "桜木町", "青葉",
    "港町", "新町", "東町", "西町", "南町", "北町", "大手町", "錦", "松原",
    "梅田", "城山", "表町", "十日町", "元町", "宮前", "川端", "八幡", "天神",
    "寺町", "花園", "日吉", "富士見", "春日", "白山", "住吉", "浜町", "山手",
]
TOWNS_EN = [
    "Honcho", "Sakaemachi", "Ekimae", "Chuo", "Asahi", "Midori", "Wakaba",
    "Aoba", "Minato", "Shinmachi", "Higashi", "Nishi", "Otemachi", "Nishiki",
    "Matsubara", "Umeda", "Shiroyama", "Motomachi", "Tenjin", "Hanazono",
    "Kasuga", "Hakusan", "Sumiyoshi", "Yamate", "Hiyoshi", "Fujimi",
]
DIRECTIONS = ["east", "west", "north", "south", "old road", "bypass"]
# Sub-folder name prefixes of --folder-names utf8/sjis: each holds a
# character whose second byte is 0x5C (表, 十, 能, ソ).
JAPANESE_SUBFOLDER = ["表", "十日町", "能登", "ソ"]


def ParseArguments(argv):
    parser = argparse.ArgumentParser(
        description="Makes a road-map data tree (dir1.txt, dir2.txt, "
        "road/road.atr, road/roadntwk.arc) for road2trk.")
    parser.add_argument("--out", required=True, metavar="DIR",
                        help="folder to write the tree into (made if missing; "
                        "files of the same names are overwritten, nothing "
                        "else is removed)")
    parser.add_argument("--folders", type=int, default=2, metavar="N",
                        help="folders listed in dir1.txt (default 2)")
    parser.add_argument("--subfolders", type=int, default=3, metavar="N",
                        help="sub-folders per folder (default 3)")
    parser.add_argument("--arcs", type=int, default=300, metavar="N",
                        help="arcs in total, spread over the sub-folders "
                        "(default 300)")
    parser.add_argument("--vertices", type=int, default=3000, metavar="N",
                        help="vertices in total, spread over the arcs "
                        "(default 3000)")
    parser.add_argument("--names", type=int, default=40, metavar="N",
                        help="distinct road names (default 40; 0 leaves "
                        "every road unnamed)")
    parser.add_argument("--unnamed", type=float, default=0.2,
                        metavar="FRACTION",
                        help="share of arcs whose road number is in no "
                        "stored name record (default 0.2)")
    parser.add_argument("--seed", type=int, default=1, metavar="N",
                        help="random seed; equal seeds give equal trees "
                        "(default 1)")
    parser.add_argument("--folder-names", choices=("ascii", "utf8", "sjis"),
                        default="ascii",
                        help="ascii: mesh codes and set numbers (default); "
                        "utf8 or sjis: Japanese names, stored in UTF-8 or as "
                        "their code page 932 bytes")
    parser.add_argument("--road-names", choices=("mixed", "ascii", "japanese"),
                        default="mixed",
                        help="the script of the road names (default: a mix)")
    parser.add_argument("--datum", choices=("mixed", "tokyo", "jgd2000"),
                        default="mixed",
                        help="the sub-folders' datums: mixed (default: each "
                        "folder has one, about a quarter of its sub-folders "
                        "the other), or all Tokyo (code 0) or all JGD2000 "
                        "(code 1); the tree is otherwise the same")
    parser.add_argument("--edge-cases", action="store_true",
                        help="add valid but unusual records (see the "
                        "description at the top of this script)")
    args = parser.parse_args(argv)
    for name in ("folders", "subfolders", "arcs", "vertices", "names"):
        if getattr(args, name) < 0:
            parser.error(f"--{name} must not be negative")
    if not 0.0 <= args.unnamed <= 1.0:
        parser.error("--unnamed must lie between 0 and 1")
    if args.arcs > 0 and args.folders * args.subfolders == 0:
        parser.error("arcs need at least one folder and one sub-folder")
    return args


def Apportion(total, weights):
    """Splits the integer total into parts proportional to weights.

    Rounds the running sum rather than each part, so the parts add up to
    total exactly; a weight of 0 gets 0.
    """
    parts = []
    weightSum = math.fsum(weights)
    if weightSum <= 0.0:
        return [0] * len(weights)
    running = 0.0
    given = 0
    for w in weights:
        running += w
        upTo = round(total * running / weightSum)
        parts.append(upTo - given)
        given = upTo
    # The running sum may fall short of weightSum by a rounding error.
    last = max(i for i, w in enumerate(weights) if w > 0.0)
    parts[last] += total - given
    return parts


def Stem(name):
    """The part of a name before its first blank: the track file's stem."""
    return name.split(" ", 1)[0]


def MakeRoadNames(rng, count):
    """Returns count distinct road names, a mix of Japanese and ASCII.

    About three names in four have a stem (the text before the first blank)
    of their own; the others share their stem, and so their track file,
    with further names: 県道 ３０５号線 and 県道 １２号線 both go to 県道.trk.
    """

    def Number(low, high):
        return rng.randint(low, high)

    def Japanese(n):
        return str(n).translate(FULL_WIDTH)

    def Town():
        return rng.choice(TOWNS_JA)

    ownStem = [
        lambda: f"国道{Japanese(Number(1, 507))}号",
        lambda: f"県道{Japanese(Number(1, 999))}号線",
        lambda: f"市道{Japanese(Number(1, 9999))}号線",
        lambda: f"{Town()}通り",
        lambda: f"{Town()}{Town()}線",
        lambda: f"{Town()}バイパス",
        # The ideographic space (0x81 0x40) is no blank: the stem is whole.
        lambda: f"市道　{Town()}通り",
        lambda: f"{rng.choice(TOWNS_EN)}-dori",
        lambda: f"R{Number(1, 507)}_BYPASS",
    ]
    sharedStem = [
        lambda: f"県道 {Japanese(Number(1, 999))}号線",
        lambda: f"市道 {Town()}通り",
        lambda: f"国道{Japanese(Number(1, 60))}号 {Town()}バイパス",
        lambda: f"ROUTE {Number(1, 507)}",
        lambda: f"PREF ROAD {Number(1, 999)} {rng.choice(DIRECTIONS)}",
        # A comma in the name is part of it.
        lambda: f"PREF ROAD {Number(1, 999)}, {rng.choice(DIRECTIONS)} part",
        lambda: f"{rng.choice(TOWNS_EN)} Street",
        lambda: f"NATIONAL ROUTE {Number(1, 60)} OLD",
    ]
    names = []
    seen = set()
    misses = 0
    while len(names) < count:
        if misses < 1000:
            makers = sharedStem if rng.random() < 0.25 else ownStem
            name = rng.choice(makers)()
        else:  # the patterns are used up: number the rest
            name = f"ROAD{len(names) + 1:06d}"
        if name in seen:
            misses += 1
            continue
        seen.add(name)
        names.append(name)
    return names


def NamesInOneScript(script, count):
    """count distinct names without a blank, all ASCII or all Japanese, of
    like lengths; they take no random draws, so that the rest of the tree is
    the one the default mix gives."""
    if script == "ascii":
        return [f"{TOWNS_EN[i % len(TOWNS_EN)]}-{i + 1}-sen"
                for i in range(count)]
    return [f"{TOWNS_JA[i % len(TOWNS_JA)]}{str(i + 1).translate(FULL_WIDTH)}"
            "号線" for i in range(count)]


class SubFolder:
    """What the plan fixes for one sub-folder before its files are written."""

    def __init__(self, folder, name, code):
        self.folder = folder
        self.name = name
        self.code = code     # its mesh code, in ASCII (layer headers)
        self.zone = 1
        self.datumCode = 0
        self.originX = 0.0
        self.originY = 0.0
        self.arcCount = 0
        self.unnamedArcs = 0
        self.namedRoads = 0
        self.unnamedRoads = 0
        self.roadNames = []  # name index per named road
        self.firstArc = 0    # index of its first arc in the run's arc list
        self.edges = set()   # edge cases placed in this sub-folder


class Folder:
    def __init__(self, name):
        self.name = name
        self.subFolders = []


def SubFolderSuffixes(rng, count):
    """Sub-folder name suffixes: secondary mesh numbers (row and column 0-7)
    while they last, else running numbers."""
    if count <= 64:
        mesh = [f"{row}{col}" for row in range(8) for col in range(8)]
        return sorted(rng.sample(mesh, count))
    return [f"{k:03d}" for k in range(1, count + 1)]


def PlanTree(rng, args):
    """Fixes folders, sub-folders, zones, datums, origins and arc counts."""
    folders = []
    codes = rng.sample(range(3000, 7000), min(args.folders, 4000))
    for i in range(args.folders):
        code = codes[i] if i < len(codes) else 7000 + i
        # Folders are named by their primary mesh code, or as a delivery set.
        if args.folder_names == "ascii":
            name = str(code) if i % 2 == 0 else f"set{i + 1:02d}"
        else:
            name = f"関東{code}" if i % 2 == 0 else f"第{i + 1:02d}回納品"
        folder = Folder(name)
        for k, suffix in enumerate(SubFolderSuffixes(rng, args.subfolders)):
            subCode = f"{code}{suffix}"
            subName = subCode
            if args.folder_names != "ascii":
                subName = JAPANESE_SUBFOLDER[k % len(JAPANESE_SUBFOLDER)] + subCode
            folder.subFolders.append(SubFolder(folder, subName, subCode))
        folders.append(folder)
    subFolders = [s for f in folders for s in f.subFolders]

    # Zones: every zone once before any comes again. Datums: each folder has
    # one, with about a quarter of its sub-folders on the other.
    zones = []
    while len(zones) < len(subFolders):
        cycle = list(range(1, 20))
        rng.shuffle(cycle)
        zones.extend(cycle)
    for i, folder in enumerate(folders):
        for sub in folder.subFolders:
            sub.zone = zones.pop()
            sub.datumCode = i % 2 if rng.random() < 0.75 else 1 - i % 2
            if args.datum != "mixed":
                sub.datumCode = 0 if args.datum == "tokyo" else 1
            sub.originX = rng.randint(-ORIGIN_LIMIT_KM * 2,
                                      ORIGIN_LIMIT_KM * 2) * 500.0
            sub.originY = rng.randint(-ORIGIN_LIMIT_KM * 2,
                                      ORIGIN_LIMIT_KM * 2) * 500.0

    # Arcs per sub-folder with some variety (town against country), and the
    # unnamed share rounded over the running sum so the run's total is exact.
    counts = Apportion(args.arcs,
                       [rng.lognormvariate(0.0, 0.5) for _ in subFolders])
    running = 0
    unnamedGiven = 0
    firstArc = 0
    for sub, count in zip(subFolders, counts):
        running += count
        unnamedUpTo = round(running * args.unnamed) if args.names else running
        sub.arcCount = count
        sub.unnamedArcs = unnamedUpTo - unnamedGiven
        unnamedGiven = unnamedUpTo
        sub.firstArc = firstArc
        firstArc += count
        named = count - sub.unnamedArcs
        if named:
            sub.namedRoads = max(1, round(named / rng.uniform(*ARCS_PER_ROAD)))
        if sub.unnamedArcs:
            sub.unnamedRoads = max(
                1, round(sub.unnamedArcs / rng.uniform(*ARCS_PER_ROAD)))
    return folders, subFolders


def AssignNames(rng, subFolders, nameCount):
    """Gives every named road a name index: each name of the pool once (as
    far as there are roads), the rest drawn with a Zipf-like skew."""
    slots = sum(s.namedRoads for s in subFolders)
    if slots == 0 or nameCount == 0:
        return
    order = list(range(nameCount))
    rng.shuffle(order)
    chosen = order[:slots]
    rest = slots - len(chosen)
    if rest:
        # Weight 1 / rank^0.8: with 2000 names the first takes about 5 %.
        cumulative = []
        total = 0.0
        for rank in range(1, nameCount + 1):
            total += rank ** -0.8
            cumulative.append(total)
        chosen += rng.choices(order, cum_weights=cumulative, k=rest)
    rng.shuffle(chosen)
    at = 0
    for sub in subFolders:
        sub.roadNames = chosen[at:at + sub.namedRoads]
        at += sub.namedRoads


def PlanVertexCounts(rng, args, zeroArcs):
    """Vertices per arc: at least two where the total allows, the rest spread
    by a log-normal weight (many short arcs, a few long ones)."""
    arcs = args.arcs
    weights = [rng.lognormvariate(0.0, 1.0) for _ in range(arcs)]
    for i in zeroArcs:
        weights[i] = 0.0
    withVertices = arcs - len(zeroArcs)
    if withVertices == 0:
        return [0] * arcs
    least = min(2, args.vertices // withVertices)
    counts = Apportion(args.vertices - least * withVertices, weights)
    for i in range(arcs):
        if weights[i] > 0.0:
            counts[i] += least
    return counts


def PlaceEdgeCases(subFolders):
    """Spreads the --edge-cases variations of the files over the sub-folders,
    each to its own as far as there are enough."""
    kinds = ["header-lines", "quoted-header", "arc-origin", "datum-2",
             "promise-more", "long-name", "comma-vertices", "three-values",
             "arc-lines", "list-ctrl-z"]
    for k, kind in enumerate(kinds):
        sub = subFolders[k % len(subFolders)]
        sub.edges.add(kind)
        if kind == "datum-2":
            sub.datumCode = 2  # any code but 0 means JGD2000


def FormatHeader(texts, recordCount, datumCode, zone, unused8, reals,
                 split=False, quoted=False):
    """One layer header: 3 texts, 5 integers, 8 reals, free-form.

    split spreads it over three lines (texts, integers, reals), quoted writes
    the texts in apostrophes; both read the same.
    """
    if quoted:
        texts = ["'" + t.replace("'", "''") + "'" for t in texts]
    textPart = " ".join(texts)
    intPart = f"1 {recordCount} {datumCode} {zone} {unused8}"
    realPart = " ".join(f"{v:.3f}" for v in reals)
    if split:
        return textPart + CRLF + intPart + CRLF + realPart + CRLF
    return f"{textPart} {intPart} {realPart}{CRLF}"


class NameRecords:
    """Builds the name records of one attribute file.

    A record is field 1, a running record number that the converter does not
    use, followed by the rest of the record (",1001,1,ROUTE 12"); a rest of
    None stands for an empty line. Records are written sorted by road number,
    those of one number in the order they were added.
    """

    def __init__(self):
        self.records = []

    def Add(self, roadNumber, rest):
        self.records.append((roadNumber, len(self.records), rest))

    def Lines(self):
        return ["" if rest is None else f"{seq}{rest}"
                for seq, (_, _, rest) in enumerate(sorted(self.records), 1)]


def DiskPath(args, *names):
    """The path of a folder of the tree, as bytes: its names in UTF-8, or in
    code page 932 with --folder-names sjis."""
    encoding = "cp932" if args.folder_names == "sjis" else "utf-8"
    return os.path.join(os.fsencode(args.out),
                        *(name.encode(encoding) for name in names))


def WriteFile(path, text, encoding="ascii"):
    with open(path, "wb") as f:
        f.write(text.encode(encoding))


class Totals:
    def __init__(self):
        self.arcs = 0
        self.namedArcs = 0
        self.unnamedArcs = 0
        self.zeroVertexArcs = 0
        self.vertices = 0
        self.bytes = 0
        self.files = 0
        self.stemArcs = {}        # stem -> arcs written to its track file
        self.stemSubFolders = {}  # stem -> set of sub-folder paths
        self.datums = set()
        self.zones = set()


def WriteSubFolder(rng, args, sub, names, vertexCounts, totals):
    """Writes road/road.atr and road/roadntwk.arc of one sub-folder."""
    roadDir = os.path.join(DiskPath(args, sub.folder.name, sub.name), b"road")
    os.makedirs(roadDir, exist_ok=True)
    totals.datums.add(sub.datumCode)
    totals.zones.add(sub.zone)

    # Road numbers are distinct within the sub-folder; named ones first.
    roadCount = sub.namedRoads + sub.unnamedRoads
    numbers = rng.sample(range(1, max(100000, 10 * roadCount)), roadCount)
    namedNumbers = numbers[:sub.namedRoads]
    unnamedNumbers = numbers[sub.namedRoads:]

    # Name records. The texts use names as Unicode; the file is encoded in
    # Shift-JIS as a whole.
    records = NameRecords()
    poolSize = len(names)
    longName = "long-name" in sub.edges
    for number, nameIndex in zip(namedNumbers, sub.roadNames):
        name = names[nameIndex]
        if rng.random() < 0.05:  # a former name, not stored (selector 0)
            old = names[rng.randrange(poolSize)]
            records.Add(number, f",{number},0,{old}")
        if longName:
            # A record of more than 120 bytes: the rest is not read.
            records.Add(number, f",{number},1,{name} (" +
                        "km post " * 16 + ")")
            longName = False
        elif rng.random() < 0.02:
            # Blanks around the two numbers are allowed by the free-form read.
            records.Add(number, f", {number} , 1,{name}")
        else:
            records.Add(number, f",{number},1,{name}")
        if rng.random() < 0.03:  # stored again: the first name counts
            other = names[rng.randrange(poolSize)]
            records.Add(number, f",{number},1,{other}")
    for number in unnamedNumbers:
        draw = rng.random()
        if draw < 0.45 or poolSize == 0:
            continue  # no record at all
        if draw < 0.85:  # a name record that is not stored
            records.Add(number,
                        f",{number},0,{names[rng.randrange(poolSize)]}")
        elif draw < 0.92:  # only two commas: skipped, whatever the selector
            records.Add(number, f",{number},{rng.choice((0, 1))}")
        elif draw < 0.96:  # one comma: skipped
            records.Add(number, f",{number}")
        else:  # no comma at all, or an empty line: skipped
            records.Add(number, rng.choice(("", None)))
    nameLines = records.Lines()

    relativeBox = (-HALF_EXTENT, -HALF_EXTENT, HALF_EXTENT, HALF_EXTENT)
    header = FormatHeader(
        ["ROAD NAME" if "quoted-header" in sub.edges else "ROAD", "ATR",
         sub.code],
        len(nameLines), sub.datumCode, sub.zone, 0,
        (sub.originX, sub.originY) + relativeBox + (1.0, 0.001),
        split="header-lines" in sub.edges,
        quoted="quoted-header" in sub.edges)
    atrText = header + "".join(line + CRLF for line in nameLines)
    atrBytes = atrText.encode("shift_jis")
    with open(os.path.join(roadDir, b"road.atr"), "wb") as f:
        f.write(atrBytes)
    totals.bytes += len(atrBytes)
    totals.files += 1

    # The effective name of a road number is its first stored record's.
    effective = {}
    for number, nameIndex in zip(namedNumbers, sub.roadNames):
        effective.setdefault(number, names[nameIndex])

    # Arcs: every road gets one arc before any road gets a second.
    named = sub.arcCount - sub.unnamedArcs
    arcRoads = [namedNumbers[i] if i < len(namedNumbers)
                else rng.choice(namedNumbers) for i in range(named)]
    arcRoads += [unnamedNumbers[i] if i < len(unnamedNumbers)
                 else rng.choice(unnamedNumbers)
                 for i in range(sub.unnamedArcs)]
    rng.shuffle(arcRoads)

    subPath = f"{sub.folder.name}/{sub.name}"
    for number in arcRoads:
        name = effective.get(number)
        if name is None:
            totals.unnamedArcs += 1
            continue
        totals.namedArcs += 1
        stem = Stem(name)
        totals.stemArcs[stem] = totals.stemArcs.get(stem, 0) + 1
        totals.stemSubFolders.setdefault(stem, set()).add(subPath)

    arcPath = os.path.join(roadDir, b"roadntwk.arc")
    subVertices = sum(vertexCounts[sub.firstArc:sub.firstArc + sub.arcCount])
    promised = sub.arcCount + (1 if "promise-more" in sub.edges else 0)
    origin = (0.0, 0.0) if "arc-origin" in sub.edges else (sub.originX,
                                                            sub.originY)
    header = FormatHeader(
        ["ROAD", "ARC", sub.code], promised, sub.datumCode, sub.zone,
        subVertices, origin + relativeBox + (1.0, 0.001),
        split="header-lines" in sub.edges,
        quoted="quoted-header" in sub.edges)
    with open(arcPath, "wb") as f:
        written = WriteArcs(rng, f, header, sub, arcRoads,
                            vertexCounts[sub.firstArc:
                                         sub.firstArc + sub.arcCount])
        if "promise-more" in sub.edges:
            f.write(CTRL_Z.encode("ascii"))  # old editors' end-of-file mark
            written += 1
    totals.bytes += written
    totals.files += 1
    totals.arcs += sub.arcCount
    totals.vertices += subVertices
    totals.zeroVertexArcs += sum(
        1 for n in vertexCounts[sub.firstArc:sub.firstArc + sub.arcCount]
        if n == 0)


# Vertex record layouts: the usual one, and the two --edge-cases variants.
VERTEX_LAYOUT = "%12.3f%12.3f" + CRLF
VERTEX_LAYOUTS = {
    "comma-vertices": "%.3f,%.3f" + CRLF,
    "three-values": "%12.3f%12.3f     0.000" + CRLF,  # a height, skipped
}


def WriteArcs(rng, f, header, sub, arcRoads, counts):
    """Writes the header and the arc blocks of one arc file; returns the
    number of bytes written.

    Each arc is a random walk inside the sub-folder's square: steps of 8 to
    80 m with a slowly turning heading, reflected at the square's edges.
    The text is gathered and written in blocks of about 1 MB.
    """
    random01 = rng.random
    cos = math.cos
    sin = math.sin
    limit = HALF_EXTENT
    # Which arcs carry the edge-case variations of their records.
    special = {}
    for kind in ("comma-vertices", "three-values", "arc-lines"):
        if kind in sub.edges:
            candidates = [i for i, n in enumerate(counts)
                          if n >= 2 and i not in special]
            if candidates:
                special[rng.choice(candidates)] = kind
    parts = [header]
    pending = 0  # vertex lines in parts
    written = 0
    for i, (number, count) in enumerate(zip(arcRoads, counts)):
        kind = special.get(i)
        if kind == "arc-lines":  # the arc record's four values on two lines
            parts.append(f"RD A{i + 1:06d}{CRLF}{number} {count}{CRLF}")
        else:
            parts.append(f"RD A{i + 1:06d} {number} {count}{CRLF}")
        x = (random01() * 2.0 - 1.0) * limit
        y = (random01() * 2.0 - 1.0) * limit
        heading = random01() * 2.0 * math.pi
        coordinates = []
        append = coordinates.append
        for _ in range(count):
            append(x)
            append(y)
            heading += (random01() - 0.5) * 0.6
            step = 8.0 + random01() * 72.0
            x += step * cos(heading)
            y += step * sin(heading)
            if not -limit < x < limit:
                x = math.copysign(2.0 * limit, x) - x
                heading = math.pi - heading
            if not -limit < y < limit:
                y = math.copysign(2.0 * limit, y) - y
                heading = -heading
        # One %-formatting for the whole arc is the fastest way in Python.
        layout = VERTEX_LAYOUTS.get(kind, VERTEX_LAYOUT)
        parts.append((layout * count) % tuple(coordinates))
        pending += count + 1
        if pending > 40000:
            data = "".join(parts).encode("ascii")
            f.write(data)
            written += len(data)
            parts = []
            pending = 0
    data = "".join(parts).encode("ascii")
    f.write(data)
    return written + len(data)


def WriteLists(rng, args, folders, totals):
    """Writes dir1.txt and every folder's dir2.txt. Some lines carry a note
    after a blank, which the converter does not read."""
    notes = ["delivered 2004-03", "(revised)", "road data", "2nd delivery"]
    lines = []
    for folder in folders:
        note = " " + rng.choice(notes) if rng.random() < 0.5 else ""
        lines.append(folder.name + note)
        os.makedirs(DiskPath(args, folder.name), exist_ok=True)
        subLines = []
        endsInCtrlZ = False
        for sub in folder.subFolders:
            subNote = "  " + rng.choice(notes) if rng.random() < 0.3 else ""
            subLines.append(sub.name + subNote)
            endsInCtrlZ |= "list-ctrl-z" in sub.edges
        text = "".join(line + CRLF for line in subLines)
        if endsInCtrlZ:
            text += CTRL_Z
        WriteFile(os.path.join(DiskPath(args, folder.name), b"dir2.txt"), text,
                  "cp932")
        totals.bytes += len(text)
        totals.files += 1
    text = "".join(line + CRLF for line in lines)
    WriteFile(os.path.join(args.out, "dir1.txt"), text, "cp932")
    totals.bytes += len(text)
    totals.files += 1


def Main(argv):
    args = ParseArguments(argv)
    # Road names go into the summary; never fail on a terminal's encoding.
    sys.stdout.reconfigure(errors="backslashreplace")
    started = time.monotonic()
    rng = random.Random(args.seed)
    os.makedirs(args.out, exist_ok=True)

    names = MakeRoadNames(rng, args.names)
    if args.road_names != "mixed":
        names = NamesInOneScript(args.road_names, len(names))
    folders, subFolders = PlanTree(rng, args)
    AssignNames(rng, subFolders, args.names)
    zeroArcs = set()
    if args.edge_cases and args.arcs:
        zeroArcs = set(rng.sample(range(args.arcs),
                                  min(args.arcs, max(2, args.arcs // 100))))
    vertexCounts = PlanVertexCounts(rng, args, zeroArcs)
    if args.edge_cases and args.arcs > len(zeroArcs):
        # One arc of a single vertex: its other vertices move to another arc.
        one = next((i for i in range(args.arcs) if vertexCounts[i] > 1), None)
        other = next((j for j in range(args.arcs)
                      if j != one and vertexCounts[j] > 0), None)
        if one is not None and other is not None:
            vertexCounts[other] += vertexCounts[one] - 1
            vertexCounts[one] = 1
    if args.edge_cases and subFolders:
        PlaceEdgeCases(subFolders)

    totals = Totals()
    WriteLists(rng, args, folders, totals)
    for sub in subFolders:
        WriteSubFolder(rng, args, sub, names, vertexCounts, totals)

    largest = max(totals.stemArcs.items(), key=lambda kv: (kv[1], kv[0]),
                  default=None)
    print(f"folders:          {len(folders)}")
    print(f"sub-folders:      {len(subFolders)}")
    print(f"arcs:             {totals.arcs} ({totals.namedArcs} named, "
          f"{totals.unnamedArcs} unnamed, {totals.zeroVertexArcs} without "
          "vertices)")
    print(f"vertices:         {totals.vertices}")
    print(f"road names:       {len(names)}")
    print(f"track files:      {len(totals.stemArcs)} named "
          "(plus UNKNOWNROAD.trk when unnamed roads are written)")
    if largest:
        stem, count = largest
        spread = len(totals.stemSubFolders[stem])
        print(f"largest track:    {count} arcs from {spread} sub-folders "
              f"({stem}.trk)")
    print(f"zones:            {' '.join(map(str, sorted(totals.zones)))}")
    print(f"datum codes:      {' '.join(map(str, sorted(totals.datums)))}")
    print(f"files:            {totals.files} ({totals.bytes} bytes)")
    print(f"seconds:          {time.monotonic() - started:.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(Main(sys.argv[1:]))
