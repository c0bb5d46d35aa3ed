#!/usr/bin/env bash
# A call from a layer to a layer above it fails to link, because each layer's
# library carries only the layers below it: the call of a viewer/ function
# from code built like picture/ does not link, while the same call of a
# metadata/ function does. Usage: link-layers-test.sh <build-dir>
set -uo pipefail
build=$1
failed=0

if ! out=$(cmake --build "$build" --target layers_downward_call 2>&1); then
  echo "FAIL: a call to a layer below did not link:"
  echo "$out"
  failed=1
fi
if out=$(cmake --build "$build" --target layers_upward_call 2>&1); then
  echo "FAIL: a call from picture/ to viewer/ linked"
  failed=1
# GNU ld says "undefined reference to", lld "undefined symbol:".
elif ! grep -Eq "undefined (reference to|symbol:) .*DuplicateTarget" <<<"$out"; then
  echo "FAIL: the upward call failed, but not for its missing viewer function:"
  echo "$out"
  failed=1
fi
exit $failed
