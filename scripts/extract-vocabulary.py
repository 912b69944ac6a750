#!/usr/bin/env python3
"""Writes the install engine's vocabulary, as the design document gives it,
into the fixture that the base library's tests compare its constants with.

The vocabulary is the data model of the section titled "Engine string
constants": each group opens with a paragraph "<Title>. Read by: ...". A
group's texts are the quoted texts of the first column ("Text", or "Entry"
for an indexed table) of the table that follows, in row order, or, without a
table, the quoted texts after the paragraph's last colon up to the end of
that sentence (the first quoted text when there is no such list). A list
whose sentence says it ends with an empty text gets that empty text as its
last entry. A row of a table of shapes that quotes its texts before a colon keeps
them under the row's name.

Each line of the fixture is one text: the group's title, a tab and the text,
in the document's order.

usage: extract-vocabulary.py <document.md> [fixture]
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURE = os.path.join(ROOT, "install", "engine", "base", "tests", "data", "Vocabulary.txt")
HEADING = re.compile(r"^# .*\bEngine string constants\s*$")
QUOTED = re.compile(r'"([^"]*)"')
# Table cells that describe a text instead of quoting it.
DESCRIBED = {"(a single backslash)": "\\", "(the empty text)": "", "(empty text)": ""}


def section_lines(lines):
    """The lines of the vocabulary's data model."""
    start = next((i for i, line in enumerate(lines) if HEADING.match(line)), None)
    if start is None:
        raise SystemExit("no section titled 'Engine string constants'")
    body = []
    inside = False
    for line in lines[start + 1:]:
        if line.startswith("# "):
            break
        if line.strip() == "**Data model**":
            inside = True
        elif line.startswith("**") and inside:
            break
        elif inside:
            body.append(line.rstrip("\n"))
    return body


def blocks(lines):
    """Runs of non-empty lines, each a table or a paragraph."""
    run = []
    for line in lines + [""]:
        if line.strip():
            run.append(line)
        elif run:
            yield run
            run = []


def sentence_end(text, start):
    """Index of the "." that ends the sentence running at start, outside
    quotes and parentheses."""
    quoted = False
    depth = 0
    for i in range(start, len(text)):
        c = text[i]
        if c == '"':
            quoted = not quoted
        elif not quoted and c == "(":
            depth += 1
        elif not quoted and c == ")":
            depth -= 1
        elif not quoted and depth == 0 and c == "." and (i + 1 == len(text) or text[i + 1] == " "):
            return i
    return len(text)


def first_sentence(text):
    return text[:sentence_end(text, 0)].strip()


def prose_texts(text, has_reader):
    """The quoted list of a paragraph, with its end marker, or None."""
    colon = text.rfind(': "')
    if colon >= 0:
        end = sentence_end(text, colon + 2)
        begin = text.rfind(". ", 0, colon)
        texts = QUOTED.findall(text[colon + 2:end])
        if "an empty text" in text[begin + 1 if begin >= 0 else 0:end]:
            texts.append("")
        return texts
    if has_reader:
        after = sentence_end(text, text.index("Read by:"))
        found = QUOTED.findall(text[after:])
        return found[:1] or None
    return None


def cells(row):
    return [cell.strip() for cell in row.strip().strip("|").split("|")]


def cell_texts(cell):
    if cell in DESCRIBED:
        return [DESCRIBED[cell]]
    return QUOTED.findall(cell)


def table_groups(rows, title):
    """(group, texts) of one table."""
    header = cells(rows[0])
    body = [cells(row) for row in rows[2:]]
    for column in ("Text", "Entry"):
        if column in header:
            index = header.index(column)
            texts = [text for row in body for text in cell_texts(row[index])]
            return [(title, texts)]
    groups = []
    for row in body:
        # A shape that gives its row quotes the texts before a colon.
        if '": ' in row[1]:
            groups.append((row[0], QUOTED.findall(row[1].split('": ')[0] + '"')))
    return groups


def extract(lines):
    groups = []
    title = None
    for block in blocks(section_lines(lines)):
        if block[0].startswith("|"):
            if title is None:
                raise SystemExit("a table before any group's title: %s" % block[0])
            groups.extend(table_groups(block, title))
            continue
        text = " ".join(line.strip() for line in block)
        if text.startswith("- "):
            continue
        has_reader = "Read by:" in text
        if has_reader or ('"' not in text and sentence_end(text, 0) == len(text) - 1):
            title = first_sentence(text)
        texts = prose_texts(text, has_reader)
        if texts:
            groups.append((title if has_reader else text.split(":")[0].strip(), texts))
    return groups


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().splitlines()[-1])
        return 2
    with open(sys.argv[1], encoding="utf-8") as document:
        groups = extract(document.read().splitlines())
    titles = [title for title, _ in groups]
    twice = sorted({title for title in titles if titles.count(title) > 1})
    if twice:
        raise SystemExit("groups of one title: %s" % ", ".join(twice))
    fixture = sys.argv[2] if len(sys.argv) == 3 else FIXTURE
    os.makedirs(os.path.dirname(fixture), exist_ok=True)
    with open(fixture, "w", encoding="utf-8", newline="\n") as out:
        out.write("# Written by scripts/extract-vocabulary.py: group<TAB>text, in the document's order.\n")
        for title, texts in groups:
            for text in texts:
                if "\t" in text or "\n" in text:
                    raise SystemExit("a text the fixture cannot hold: %r" % text)
                out.write("%s\t%s\n" % (title, text))
    print("%d groups, %d texts" % (len(groups), sum(len(texts) for _, texts in groups)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
