#!/usr/bin/env python3
"""Makes the table that trkexport folds road names with
(src/export/name_folding_table.h): Unicode's compatibility normalisation
(NFKC) for the characters road names are made of.

Road names are code page 932 text, a closed set of about 7,000 characters.
For each of them whose NFKC form differs from itself (full-width Latin
letters and digits, half-width katakana, circled digits, the square unit
signs, compatibility ideographs) the table holds that form; and for each
kana that NFKC joins with a following voiced or semi-voiced sound mark
(U+3099, U+309A: what half-width ﾞ and ﾟ become), the joined kana; and the
canonical classes of the combining marks the forms hold. A name folded
character by character through the table, the marks put in canonical order
and each such pair joined, is its NFKC form: the script checks this for every character, and
for every character followed by each character whose NFKC form begins with
a combining mark, before it writes anything.

    python3 tools/make_name_folding.py > src/export/name_folding_table.h
    clang-format -i src/export/name_folding_table.h

Python's unicodedata and its cp932 codec (Microsoft's table, as Windows and
iconv's CP932 decode it) decide the result; the Unicode version is named in
the table.
"""
import unicodedata


def cp932_characters():
    seen = set()
    singles = [bytes([b]) for b in list(range(0x00, 0x80)) + list(range(0xA1, 0xE0))]
    leads = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
    trails = list(range(0x40, 0x7F)) + list(range(0x80, 0xFD))
    doubles = [bytes([l, t]) for l in leads for t in trails]
    for b in singles + doubles:
        try:
            c = b.decode("cp932")
        except UnicodeDecodeError:
            continue
        if len(c) == 1 and c not in seen:
            seen.add(c)
            yield c


def main():
    chars = sorted(cp932_characters())
    folds = {}
    for c in chars:
        n = unicodedata.normalize("NFKC", c)
        if n != c:
            folds[c] = n
    marks = ("\u3099", "\u309a")
    joins = {}
    for base in map(chr, range(0x3040, 0x3100)):
        for m in marks:
            j = unicodedata.normalize("NFC", base + m)
            if len(j) == 1:
                joins[(base, m)] = j

    # The combining marks the folded forms hold, with their classes.
    classes = {m: unicodedata.combining(m)
               for f in list(folds.values()) + list(marks)
               for m in f if unicodedata.combining(m) != 0}

    # The fold as trkexport does it: each character's form, its marks put
    # in canonical order, a sound mark joined to the kana before it.
    def fold(text):
        out = []
        for c in text:
            for f in folds.get(c, c):
                cc = classes.get(f, 0)
                i = len(out)
                if cc != 0:
                    while i > 0 and classes.get(out[i - 1], 0) > cc:
                        i -= 1
                    if i > 0 and (out[i - 1], f) in joins:
                        out[i - 1] = joins[(out[i - 1], f)]
                        continue
                out.insert(i, f)
        return "".join(out)

    combining_starts = [c for c in chars
                        if unicodedata.combining(fold(c)[0]) != 0]
    for c in chars:
        assert fold(c) == unicodedata.normalize("NFKC", c), c
        for m in combining_starts:
            assert fold(c + m) == unicodedata.normalize("NFKC", c + m), c + m

    # A C string of the UTF-8 bytes; an ASCII hex digit after an escape is
    # escaped too, as an escape would run on into it.
    def utf8(text):
        out, escaped = "", False
        for b in text.encode("utf-8"):
            plain = 0x20 <= b < 0x7f and b not in (0x22, 0x5c)
            if plain and not (escaped and chr(b) in "0123456789abcdefABCDEF"):
                out += chr(b)
                escaped = False
            else:
                out += "\\x%02x" % b
                escaped = True
        return out

    print("// Made by tools/make_name_folding.py (Unicode %s): do not edit."
          % unicodedata.unidata_version)
    print("// NFKC of the code page 932 characters it changes, in code point")
    print("// order; the classes of the combining marks those forms hold; the")
    print("// kana that NFKC joins with a following sound mark.")
    print("#ifndef ROAD2TRK_EXPORT_NAME_FOLDING_TABLE_H_")
    print("#define ROAD2TRK_EXPORT_NAME_FOLDING_TABLE_H_")
    print()
    print("namespace trkexport::folding {")
    print()
    print("struct Fold {")
    print("  char32_t from;")
    print("  const char* to;  // UTF-8")
    print("};")
    print("inline constexpr Fold Folds[] = {")
    for c in chars:
        if c in folds:
            print('    {0x%04X, "%s"},' % (ord(c), utf8(folds[c])))
    print("};")
    print()
    print("struct MarkClass {")
    print("  char32_t mark;")
    print("  unsigned char combiningClass;")
    print("};")
    print("inline constexpr MarkClass MarkClasses[] = {")
    for m in sorted(classes):
        print("    {0x%04X, %d}," % (ord(m), classes[m]))
    print("};")
    print()
    print("struct Join {")
    print("  char32_t base;")
    print("  char32_t mark;")
    print("  char32_t joined;")
    print("};")
    print("inline constexpr Join Joins[] = {")
    for (base, m), j in sorted(joins.items()):
        print("    {0x%04X, 0x%04X, 0x%04X}," % (ord(base), ord(m), ord(j)))
    print("};")
    print()
    print("}  // namespace trkexport::folding")
    print()
    print("#endif  // ROAD2TRK_EXPORT_NAME_FOLDING_TABLE_H_")


main()
