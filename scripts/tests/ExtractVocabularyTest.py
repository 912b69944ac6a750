#!/usr/bin/env python3
"""extract-vocabulary.py on a small document holding each form a group takes:
the fixture it writes, line by line."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "extract-vocabulary.py")

DOCUMENT = '''# Other section

**Data model**

Ignored group. Read by: nobody. The names are: "Outside".

# Some engine: Engine string constants

Purpose. Quoted "Purpose" texts are no vocabulary.

**Data model**

- A constant is an immutable text; "Bullet" lines are no group.

Files. Read by: the engine, the uninstaller.

| Text | Use |
|---|---|
| "a.ini" | the first |
| "b.ini", "c.ini" | two in one row; "Use" texts are not read |
| (a single backslash) | a separator |
| (the empty text) | nothing |

Kinds. Read by: the log. Entries by kind.

| Kind | Entry | Item |
|---|---|---|
| 0 | (empty text) | own |
| 1 | "_Files" | file |

Fields. Read by: the remote install (see "Other"). A table of fields: "one", "two" (the second), then an empty text that ends it. Stored under "E".

Keywords. Read by: the factory; "Skip" comes first. The keywords are: "K1", "K2".

Lone name. Read by: the map. "Lone" is the name; "Second" is not.

ReadIsf joins the values for "AllKeys" with a bar.

Shapes. Read by: the old log.

| Table | Shape |
|---|---|
| items | rows of ("1" for an item or "2" for a folder), ending with an empty text |
| marks | one row of two texts, "Tools" and "1": a component named "Tools" |

**Edge cases worth testing**

- "Edge" texts are no vocabulary: "X", "Y".
'''

EXPECTED = [
    "Files\ta.ini",
    "Files\tb.ini",
    "Files\tc.ini",
    "Files\t\\",
    "Files\t",
    "Kinds\t",
    "Kinds\t_Files",
    "Fields\tone",
    "Fields\ttwo",
    "Fields\t",
    "Keywords\tK1",
    "Keywords\tK2",
    "Lone name\tLone",
    "marks\tTools",
    "marks\t1",
]


class ExtractVocabulary(unittest.TestCase):
    def run_on(self, document):
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "design.md")
            fixture = os.path.join(folder, "data", "Vocabulary.txt")
            with open(source, "w", encoding="utf-8") as out:
                out.write(document)
            result = subprocess.run([sys.executable, SCRIPT, source, fixture], capture_output=True, text=True)
            lines = None
            if os.path.exists(fixture):
                with open(fixture, encoding="utf-8") as written:
                    lines = [line for line in written.read().split("\n") if line and not line.startswith("#")]
            return result, lines

    def test_each_form_of_group_gives_its_texts_in_order(self):
        result, lines = self.run_on(DOCUMENT)
        self.assertEqual(0, result.returncode, result.stderr)
        self.assertEqual(EXPECTED, lines)

    def test_two_groups_of_one_title_are_refused(self):
        twice = DOCUMENT.replace("Keywords. Read by", "Files. Read by")
        result, lines = self.run_on(twice)
        self.assertNotEqual(0, result.returncode)
        self.assertIn("Files", result.stderr)
        self.assertIsNone(lines)

    def test_a_document_without_the_section_is_refused(self):
        result, lines = self.run_on(DOCUMENT.replace("Engine string constants", "Other things"))
        self.assertNotEqual(0, result.returncode)
        self.assertIsNone(lines)


if __name__ == "__main__":
    unittest.main()
