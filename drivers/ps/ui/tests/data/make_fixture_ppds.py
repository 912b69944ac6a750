#!/usr/bin/python3
# Turns a few real PPDs of the sample (ppd_sample.py) into maker-style
# fixtures: their own PageSize, InputSlot, Duplex, Collate and Resolution
# options get "*KWEXT" lines with DrvCfg numbers, and the maker's features
# they lack are added, each option with the numbers of its kind from the
# table below. The options of an added feature carry the same numbers in
# every fixture but other keywords in each, so a block written on one
# fixture names options of another by numbers alone.
#
# Fixture n (from 0) is the n-th PPD of the sample, in sample order, that has
# all four of PageSize, InputSlot, Duplex and Resolution, none of the added
# features and no translations of its own (whose languages the added
# options would lack). Fixture 0 has "JCLTonerDarkness", fixture 1 only
# "JCLDensity" and colour correction in its advanced form, fixture 2
# "JCLDensity" and "JCLEconomode".
#
# Each fixture opens with the table of its numbered options, one
# "*%| feature option: numbers" line each, as the maker-style PPD does. The
# folder gets fixture-<n>.ppd and "fixtures.txt", each fixture's file name
# and its source's path (tab-separated).
#
# usage: make_fixture_ppds.py <sample folder> <output folder> [count]
import os
import re
import sys

# (feature, JCL?, installable?, fixtures that have it, options): each option
# its numbers and its keyword in fixture 0, 1 and 2.
ADDED = [
    ("KWMediaType", False, False, (0, 1, 2), [
        ("3 1", ("Plain", "Standard", "Regular")),
        ("3 2", ("Bond", "Letterhead", "Fine")),
        ("3 3", ("Heavy", "Thick", "Card")),
        ("3 4", ("Transparency", "Film", "OHP")),
    ]),
    ("KWOutputBin", False, False, (0, 1, 2), [
        ("6 1", ("Upper", "Top", "Main")),
        ("6 2 3", ("FaceUp", "Rear", "Straight")),
        ("6 3 1", ("Mailbox1", "Box1", "Slot1")),
    ]),
    ("StapleLocation", False, False, (0, 1, 2), [
        ("15 0", ("None", "Off", "NoStaple")),
        ("15 1 2 4 1", ("DualLeft", "TwoLeft", "LeftPair")),
        ("15 1 1 3", ("TopLeft", "UpperLeft", "CornerLeft")),
        ("15 1", ("Any", "Anywhere", "Default")),
        ("15 2", ("Saddle", "Booklet", "Center")),
    ]),
    ("JCLDensity", True, False, (0, 1, 2), [
        ("177 1", ("1", "Lightest", "D1")),
        ("177 2", ("2", "Light", "D2")),
        ("177 3", ("3", "Medium", "D3")),
        ("179 1", ("EconoOff", "SaveOff", "TonerNormal")),
        ("179 2", ("EconoOn", "SaveOn", "TonerSave")),
    ]),
    ("JCLEconomode", True, False, (2,), [
        ("179 1", (None, None, "Off")),
        ("179 2", (None, None, "On")),
    ]),
    ("JCLTonerDarkness", True, False, (0,), [
        ("356 1 0 1", ("Level1", None, None)),
        ("356 1 0 2", ("Level1Econo", None, None)),
        ("356 3 0 1", ("Level3", None, None)),
        ("356 3 0 2", ("Level3Econo", None, None)),
    ]),
    ("PrintQuality", False, False, (0, 1, 2), [
        ("178 178 1 0", ("Standard", "Normal", "Regular")),
        ("178 178 2 1", ("Fine", "High", "Best")),
        ("178 178 258 4", ("ProRes", "Resolution", "Enhanced")),
        ("178 192 1", ("BoldBlack", "Black", "DeepBlack")),
        ("178 193 2 5", ("Delay", "Slow", "Wait")),
        ("178 3 4", ("Transparency", "Film", "OHP")),
    ]),
    ("ColorCorrection", False, False, (0, 1, 2), [
        ("186 1", ("Vivid", "Bright", "Strong")),
        ("186 2", ("Photo", "Picture", "Image")),
        ("186 3", ("None", "Off", "Raw")),
    ]),
    ("TColorBalance", False, False, (0, 1, 2), [
        ("357 1", ("Off", "Auto", "Printer")),
        ("357 2", ("Manual", "Custom", "User")),
    ]),
    ("PBrightness", False, False, (0, 1, 2), [
        ("65606 6 1", ("Darker", "Minus", "Low")),
        ("65606 6 2", ("Normal", "Zero", "Mid")),
        ("65606 6 3", ("Lighter", "Plus", "High")),
    ]),
    ("PContrast", False, False, (0, 1, 2), [
        ("65606 7 1", ("Lower", "Minus", "Low")),
        ("65606 7 2", ("Normal", "Zero", "Mid")),
        ("65606 7 3", ("Higher", "Plus", "High")),
    ]),
    ("Screening", False, False, (0, 1, 2), [
        ("355 1", ("Auto", "Default", "Printer")),
        ("355 2", ("Fine", "Detail", "HighLpi")),
        ("401 3", ("MonoFine", "GrayDetail", "MonoLpi")),
    ]),
    ("Smoothing", False, False, (0, 1, 2), [
        ("184 1", ("False", "Off", "No")),
        ("184 2", ("True", "On", "Yes")),
    ]),
    # Installable options, named differently on each model: the paper
    # sources are found by their place, not their name.
    ("KWTray3", False, True, (0,), [
        ("256 1 3", ("NotInstalled", None, None)),
        ("256 2 3", ("Installed", None, None)),
    ]),
    ("KWLowerTray", False, True, (1,), [
        ("256 1 3", (None, "False", None)),
        ("256 2 3", (None, "True", None)),
    ]),
    ("KWTrayC", False, True, (2,), [
        ("256 1 3", (None, None, "Absent")),
        ("256 2 3", (None, None, "Present")),
    ]),
    ("KWTray4", False, True, (0, 1, 2), [
        ("256 1 4 500", ("NotInstalled", "False", "Absent")),
        ("256 2 4 500", ("Installed", "True", "Present")),
    ]),
    ("OutputBins", False, True, (0, 1, 2), [
        ("257 1 1", ("Standard", "Single", "Base")),
        ("257 2 1", ("Mailbox", "Sorter", "Boxes")),
        ("257 3 15 5", ("Stacker", "HighCapacity", "Stack")),
    ]),
    ("Duplexer", False, True, (0, 1, 2), [
        ("258 15", ("False", "NotInstalled", "Absent")),
        ("258 16", ("True", "Installed", "Present")),
    ]),
    ("Flash", False, True, (0, 1, 2), [
        ("260 1", ("None", "Off", "Absent")),
        ("260 2 0 4 0", ("4MB", "Small", "F4")),
    ]),
    ("HardDisk", False, True, (0, 1, 2), [
        ("261 1", ("None", "Off", "Absent")),
        ("261 2 0 20 0 0", ("Installed", "On", "Present")),
    ]),
    ("LeftCartridge", False, True, (0, 1, 2), [
        ("263 28 1", ("Black", "Mono", "K")),
        ("263 28 2 5", ("Color", "Tri", "CMY")),
    ]),
    ("RightCartridge", False, True, (0, 1, 2), [
        ("263 29 1", ("Black", "Mono", "K")),
        ("263 29 2", ("Photo", "Picture", "P")),
    ]),
    ("InstFontSimm", False, True, (0, 1, 2), [
        ("264 1", ("None", "Off", "Absent")),
        ("264 2 7", ("Kanji", "Asian", "Present")),
    ]),
    ("FaxCard", False, True, (0, 1, 2), [
        ("265 1", ("None", "Off", "Absent")),
        ("265 2 0 3", ("Installed", "On", "Present")),
    ]),
]

# The real features that get numbers, and the keywords whose presence rules
# a PPD out (every added feature and the features tried before them).
OWN = ["PageSize", "InputSlot", "Duplex", "Resolution"]
EXCLUDED = sorted({row[0] for row in ADDED} | {"MediaWeight", "ImageEnhancement", "ImageEnhance",
                                               "KWAdvancedColor", "TraySwitch", "TrayLinking"})
DUPLEX = {"None": 1, "DuplexNoTumble": 2, "DuplexTumble": 3}
COLLATE = {"False": 1, "True": 2}


def options(text, feature):
    """The option keywords of a feature, in the PPD's order, each once."""
    found = []
    for match in re.finditer(r"^\*%s\s+([^\s/:]+)" % re.escape(feature), text, re.M):
        if match.group(1) not in found:
            found.append(match.group(1))
    return found


def has_feature(text, feature):
    return re.search(r"^\*(JCL)?OpenUI\s+\*%s[/:\s]" % re.escape(feature), text, re.M) is not None


def resolution_numbers(keyword):
    match = re.fullmatch(r"(\d+)(?:x(\d+))?dpi", keyword)
    if not match:
        return None
    x = match.group(1)
    return "16 %s %s" % (x, match.group(2) or x)


def usable(text):
    if re.search(r"^\*cupsLanguages|^\*KWEXT", text, re.M):
        return False
    if not all(has_feature(text, name) for name in OWN):
        return False
    return not any(has_feature(text, name) or re.search(r"^\*%s[\s:]" % re.escape(name), text, re.M)
                   for name in EXCLUDED)


def own_rows(text):
    """(feature, option, numbers) of the real features' options."""
    rows = []
    for feature in OWN + ["Collate"]:
        if not has_feature(text, feature):
            continue
        for place, keyword in enumerate(options(text, feature), 1):
            if feature == "Duplex":
                numbers = "12 %d" % DUPLEX[keyword] if keyword in DUPLEX else "12 %d" % (3 + place)
            elif feature == "Collate":
                numbers = "13 %d" % COLLATE.get(keyword, 2 + place)
            elif feature == "Resolution":
                numbers = resolution_numbers(keyword)
            else:
                numbers = "%d %d" % (1 if feature == "PageSize" else 2, place)
            if numbers:
                rows.append((feature, keyword, numbers))
    return rows


def feature_block(name, jcl, rows):
    """An added feature's UI lines; rows are (numbers, keyword)."""
    kind = "Boolean" if [keyword for _, keyword in rows] in (["False", "True"], ["True", "False"]) else "PickOne"
    open_ui, close_ui = ("*JCLOpenUI", "*JCLCloseUI") if jcl else ("*OpenUI", "*CloseUI")
    lines = ["%s *%s/%s: %s" % (open_ui, name, name, kind),
             "*OrderDependency: 10 %s *%s" % ("JCLSetup" if jcl else "AnySetup", name),
             "*Default%s: %s" % (name, rows[0][1])]
    for numbers, keyword in rows:
        code = '"@PJL SET %s=%s<0A>"' % (name[3:].upper(), keyword.upper()) if jcl else '""'
        lines.append("*%s %s/%s: %s" % (name, keyword, keyword, code))
    lines.append("%s: *%s" % (close_ui, name))
    return lines


def fixture(text, variant):
    """The fixture text of a real PPD."""
    table = own_rows(text)
    installable, document = [], []
    for name, jcl, inst, variants, rows in ADDED:
        if variant not in variants:
            continue
        chosen = [(numbers, keywords[variant]) for numbers, keywords in rows]
        (installable if inst else document).extend(feature_block(name, jcl, chosen))
        table.extend((name, keyword, numbers) for numbers, keyword in chosen)
    first, _, rest = text.partition("\n")
    head = [first] + ["*%%| %s %s: %s" % row for row in table]
    # The added installable options come first among the printer's, so that
    # the first installable option is one with numbers.
    head += ["*OpenGroup: InstallableOptions"] + installable + ["*CloseGroup: InstallableOptions"]
    tail = document
    if not re.search(r"^\*JCLBegin:", text, re.M):
        tail += ['*JCLBegin: "<1B>%-12345X@PJL JOB<0A>"',
                 '*JCLToPSInterpreter: "@PJL ENTER LANGUAGE = POSTSCRIPT <0A>"',
                 '*JCLEnd: "<1B>%-12345X@PJL EOJ <0A><1B>%-12345X"']
    tail += ['*KWManualDuplexFront: "(front) print"', '*KWManualDuplexBack: "(back) print"']
    if variant == 1:
        tail.append("*KWAdvancedColor: True")
    tail += ['*KWEXT%s %s: "DrvCfg: %s"' % row for row in table]
    body = rest.rstrip("\n")
    end = re.search(r"^\*End\s*\Z", body, re.M)
    if end:
        body = body[:end.start()].rstrip("\n")
    return "\n".join(head) + "\n" + body + "\n" + "\n".join(tail) + "\n*End\n"


def main():
    if len(sys.argv) not in (3, 4):
        print("usage: make_fixture_ppds.py <sample folder> <output folder> [count]", file=sys.stderr)
        return 2
    sample, out = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) == 4 else 3
    with open(os.path.join(sample, "sample.txt")) as manifest:
        files = [line.rstrip("\n").split("\t")[1] for line in manifest if "\t" in line]
    os.makedirs(out, exist_ok=True)
    made = []
    for name in files:
        if len(made) == count:
            break
        path = os.path.join(sample, name)
        with open(path, encoding="latin-1") as source:
            text = source.read().replace("\r\n", "\n")
        if not usable(text):
            continue
        target = "fixture-%d.ppd" % len(made)
        with open(os.path.join(out, target), "w", encoding="latin-1") as f:
            f.write(fixture(text, len(made)))
        made.append("%s\t%s" % (target, path))
    if len(made) < count:
        print("only %d of %d fixtures: the sample has too few usable PPDs" % (len(made), count), file=sys.stderr)
        return 1
    with open(os.path.join(out, "fixtures.txt"), "w") as f:
        f.write("".join(line + "\n" for line in made))
    return 0


if __name__ == "__main__":
    sys.exit(main())
