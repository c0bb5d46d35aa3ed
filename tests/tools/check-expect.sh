# Sourced by the tests of the check scripts: what a check says of a tree.
# The caller sets check (the script) and failed (0 at first).

# The check refuses the tree, naming each text in its output.
expect_refused() {
  local tree=$1 out text
  shift
  if out=$(bash "$check" "$tree" 2>&1); then
    echo "FAIL: $tree passed the check"
    failed=1
  fi
  for text in "$@"; do
    if ! grep -qF -- "$text" <<<"$out"; then
      echo "FAIL: no \"$text\" in:"
      echo "$out"
      failed=1
    fi
  done
  refused=$out
}

# The check passes the tree.
expect_passed() {
  local out
  if ! out=$(bash "$check" "$1" 2>&1); then
    echo "FAIL: $1 failed the check:"
    echo "$out"
    failed=1
  fi
}
