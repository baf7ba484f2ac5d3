#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The image checks the Wayland tests share: differs tells equal from
# different images, and a comparison that cannot be made fails the test
# rather than counting as a difference.
set -uo pipefail
case_name=common
source "$(dirname "$0")/common.sh"
[[ -n ${common_loaded:-} ]] || { echo "FAIL: common.sh did not load"; exit 1; }
need_tools convert compare
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -size 8x8 xc:red "$work/red.png"
convert -size 8x8 xc:red -fill blue -draw 'point 3,3' "$work/dot.png"
status=0
differs "$work/red.png" "$work/red.png" && { echo "FAIL: equal images differ"; status=1; }
differs "$work/red.png" "$work/dot.png" || { echo "FAIL: one pixel's difference not seen"; status=1; }
# In a subshell: fail ends it with status 1.
(differs "$work/red.png" "$work/missing.png") >"$work/out" 2>&1
[[ $? -eq 1 ]] && grep -q "^FAIL (common): cannot compare" "$work/out" ||
  { echo "FAIL: a comparison that could not be made passed: $(cat "$work/out")"; status=1; }
((status == 0)) && echo "PASS (the shared image checks)"
exit "$status"
