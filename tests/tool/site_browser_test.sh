#!/bin/sh
# Runs the site's browser test with Debian's headless Chromium, which the test drives over its
# DevTools pipe (site_browser.py), and poppler's pdftotext and pdfinfo for the printed pages.
# Where one of them is missing the test says so and skips its checks.
set -eu
for candidate in chromium chromium-browser; do
  if command -v "$candidate" >/dev/null 2>&1; then
    VELMORA_CHROMIUM=$(command -v "$candidate")
    export VELMORA_CHROMIUM
    break
  fi
done
if [ -z "${VELMORA_CHROMIUM:-}" ]; then
  echo "site_browser_test.sh: no chromium (apt-get install chromium): the browser checks are skipped"
fi
# Chromium keeps its caches under HOME and XDG folders: a folder of its own, removed at the end.
HOME=$(mktemp -d)
XDG_CONFIG_HOME=$HOME/config XDG_CACHE_HOME=$HOME/cache
export HOME XDG_CONFIG_HOME XDG_CACHE_HOME
trap 'rm -rf "$HOME"' EXIT
"$@"
