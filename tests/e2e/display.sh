# Sourced by tests/e2e/run.sh and bench/run.sh: a temporary folder and an Xvfb
# display of their own, both gone when the script exits.
work="$(mktemp -d "${TMPDIR:-/tmp}/qaderly-${QX_PURPOSE:-run}-XXXXXX")"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to the pipe.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1280x800x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
if ! read -r -t 15 display <&"$displayfd"; then
  echo "Xvfb did not start:"
  cat "$work/xvfb.log"
  echo "0 passed, 1 failed"
  exit 1
fi
export DISPLAY=":$display"
export NO_AT_BRIDGE=1 GTK_USE_PORTAL=0 GDK_BACKEND=x11
unset WAYLAND_DISPLAY
