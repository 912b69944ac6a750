#!/usr/bin/env bash
# Pictures of the controls of the driver's pages in their states for a
# person to look at: installs what is missing, builds the test tree's
# drvui_tests where it is missing or out of date, runs only its gallery
# case, which paints each control to build/test/gallery/<class>-<state>.png
# beside an index.html of their captions, and says where they are.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree="$root/build/test"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" test drvui_tests
LSAN_OPTIONS="suppressions=$root/testing/lsan.supp" \
    "$tree/drivers/ps/ui/tests/drvui_tests" --gtest_filter='ControlGallery.*' --gtest_brief=1
echo "The gallery: $tree/gallery/index.html"
ls "$tree/gallery"/*.png | sed 's/^/  /'
