#!/usr/bin/env bash
# Checks the browser's "[Orvanta] 查看Exif信息" menu end to end in a real
# Chromium: in a fresh home on a virtual X server, the program's options sheet
# installs the menu (extension and native-messaging host), Chromium loads the
# unpacked extension, a right click on a picture of a loopback page chooses
# the menu item, and the program must then be started with the picture's
# address: the loopback server sees the program fetch it ("Orvanta 4.4d") and
# its picture-information window comes up. Then the program the launcher names
# is removed, and the same menu item must open the program's home page in a
# new tab instead of failing silently.
#
# Usage: tools/browser-menu-check.sh [build-dir]   (installs Debian's chromium
# when it is missing; needs Xvfb, openbox, xdotool, ImageMagick and python3).
# Screenshots and logs stay in $ORVANTA_CHECK_OUT (default: <build-dir>/browser-menu-check).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
program="$build/src/orvanta"
out=${ORVANTA_CHECK_OUT:-$build/browser-menu-check}
[ -x "$program" ] || { echo "FAIL: the program is not built: $program"; exit 2; }

if ! command -v chromium >/dev/null; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends chromium
fi
for tool in Xvfb openbox xdotool import python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing"; exit 2; }
done

rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  # The program the host started is not our child: end it by its id.
  [ -f "$work/viewer.pid" ] && kill "$(cat "$work/viewer.pid")" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work"/{home,config,data,cache,runtime,site} "$work/config/Orvanta"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime"
unset DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP WAYLAND_DISPLAY SESSION_MANAGER
export QT_QPA_PLATFORM=xcb

# A returning user whose options sheet opens on its settings page.
cat > "$work/config/Orvanta/Orvanta.conf" <<EOF
[Orvanta]
Version=4.4d
VersionUrl=http://127.0.0.1:9/app/orvanta/version2.asp
activeconfigpage=1
EOF

exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>/dev/null)
pids+=($!)
read -r -t 20 display <&3 || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$display"
openbox --config-file tests/e2e/openbox-rc.xml --sm-disable >/dev/null 2>&1 &
pids+=($!)
sleep 1

wait_for_window() { # title, seconds
  for _ in $(seq 1 $(($2 * 5))); do
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 && return 0
    sleep 0.2
  done
  return 1
}
keys() { # title, keys...
  local id
  id=$(wait_for_window "$1" 10) || return 1
  shift
  xdotool windowactivate --sync "$id" key --clearmodifiers --delay 120 "$@"
}
shot() { import -window root "$out/$1.png" 2>/dev/null || true; }

# 1. The user switches the menu on in the options sheet, from a copy of the
# program that step 5 removes.
cp tests/data/nikon-e950.jpg "$work/site/photo.jpg"
mkdir -p "$work/bin"
cp "$program" "$work/bin/orvanta"
"$work/bin/orvanta" "$work/site" >"$out/program.log" 2>&1 &
pids+=($!)
keys "Orvanta 4.4d" ctrl+o
keys "Orvanta 选项  工具" Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space
shot 01-settings-page
keys "Orvanta 选项  工具" Return
wait_for_window "Orvanta" 10 >/dev/null || { shot 02-no-notice; echo "FAIL: no word of the install"; exit 1; }
shot 02-installed
keys "Orvanta" Return
keys "Orvanta 4.4d" alt+F4
extension="$XDG_DATA_HOME/Orvanta/browser-extension"
[ -f "$extension/manifest.json" ] && [ -f "$XDG_CONFIG_HOME/chromium/NativeMessagingHosts/com.orvanta.exif.json" ] ||
  { echo "FAIL: the options sheet installed nothing"; exit 1; }

# 2. A loopback page with one picture, and a server that writes down who fetched what.
cat > "$work/site/index.html" <<'EOF'
<!DOCTYPE html><html><head><meta charset="utf-8"><style>
html, body { margin: 0; } img { display: block; width: 100vw; height: 100vh; object-fit: cover; }
</style></head><body><img src="/photo.jpg" alt="photo"></body></html>
EOF
cat > "$work/server.py" <<'EOF'
import http.server, sys
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def do_GET(self):
        with open(sys.argv[2], "a") as log:
            log.write("%s\t%s\n" % (self.path, self.headers.get("User-Agent", "")))
        super().do_GET()
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), lambda *a: Handler(*a, directory=sys.argv[1]))
print(server.server_address[1], flush=True)
server.serve_forever()
EOF
exec 4< <(python3 "$work/server.py" "$work/site" "$out/requests.log")
pids+=($!)
read -r -t 20 port <&4 || { echo "FAIL: no loopback server"; exit 1; }

# 3. Chromium with the unpacked extension, as the user loads it once.
chromium --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --user-data-dir="$XDG_CONFIG_HOME/chromium" \
  --disable-features=DisableLoadExtensionCommandLineSwitch --load-extension="$extension" \
  --window-position=0,0 --window-size=1200,900 "http://127.0.0.1:$port/index.html" \
  >"$out/chromium.log" 2>&1 &
pids+=($!)
browser=""
for _ in $(seq 1 150); do
  browser=$(xdotool search --onlyvisible --class chromium 2>/dev/null | tail -1) && [ -n "$browser" ] &&
    grep -q '^/photo.jpg' "$out/requests.log" 2>/dev/null && break
  sleep 0.2
done
[ -n "$browser" ] || { shot 03-no-browser; echo "FAIL: Chromium did not come up"; exit 1; }
sleep 3
shot 03-page

# 4. Right click on the picture; the menu item sits above "Inspect" at the
# menu's end (two steps up from the end, or three with a separator entry).
started=""
for ups in 2 3; do
  xdotool windowactivate --sync "$browser" mousemove --window "$browser" 600 500 click 3
  sleep 1
  shot "04-menu-$ups"
  for _ in $(seq 1 "$ups"); do xdotool key Up; sleep 0.2; done
  shot "05-chosen-$ups"
  xdotool key Return
  for _ in $(seq 1 50); do
    if grep -q "Orvanta 4.4d" "$out/requests.log" 2>/dev/null; then started=yes; break; fi
    sleep 0.2
  done
  [ -n "$started" ] && break
  xdotool key Escape
done
info=""
if [ -n "$started" ]; then
  info=$(wait_for_window "Orvanta 4.4d EXIF/XMP/IPTC/GPS/ICC浏览" 15) || info=""
  [ -n "$info" ] && xdotool getwindowpid "$info" >"$work/viewer.pid" 2>/dev/null || true
  sleep 1
  shot 06-picture-information
fi
echo "requests:"
sed 's/^/  /' "$out/requests.log"
if [ -z "$started" ] || [ -z "$info" ]; then
  echo "FAIL: the program was not started with the picture's address (screenshots in $out)"
  exit 1
fi

# 5. The program is gone (removed, the menu left behind): the same item opens
# the program's home page in a new tab (offline, its tab is titled by the host).
[ -f "$work/viewer.pid" ] && kill "$(cat "$work/viewer.pid")" 2>/dev/null || true
rm -f "$work/bin/orvanta"
home=""
xdotool windowactivate --sync "$browser" mousemove --window "$browser" 600 500 click 3
sleep 1
for _ in $(seq 1 "$ups"); do xdotool key Up; sleep 0.2; done
shot 07-chosen-program-gone
xdotool key Return
for _ in $(seq 1 50); do
  home=$(xdotool search --onlyvisible --name "orvanta\.com" 2>/dev/null | head -1) && [ -n "$home" ] && break
  sleep 0.2
done
shot 08-home-page
if [ -z "$home" ]; then
  echo "FAIL: with the program gone the menu opened no home page (screenshots in $out)"
  exit 1
fi
echo "PASS: the menu started the program with http://127.0.0.1:$port/photo.jpg, and opened its home page once it was gone (screenshots in $out)"
exit 0
