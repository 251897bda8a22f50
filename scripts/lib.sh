# Shared by scripts/run and scripts/test: packages, build, a virtual display.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Everything the build, the tests and the program need, from Debian.
PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev
  libglib2.0-dev libglib2.0-bin libgnome-menu-3-dev libfontconfig-dev libxcb1-dev libxcb-xtest0-dev libxcb-damage0-dev libxcb-composite0-dev libxcb-xinput-dev libxcb-randr0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth openbox xdotool x11-utils x11-xserver-utils
  fonts-liberation fonts-liberation2 fonts-dejavu-core fonts-dejavu-extra
  adwaita-icon-theme hicolor-icon-theme shared-mime-info desktop-file-utils
  xdg-utils procps dbus-daemon tzdata
  python3-gi gir1.2-gtk-3.0
  clang libclang-rt-14-dev
)

ensure_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "== installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# build <dir> [cmake options (-D...)...] [targets...]: configures and builds
# the targets named (all when none is).
build() {
  local dir=$1
  shift
  local options=() targets=()
  for a in "$@"; do
    case $a in
      -*) options+=("$a") ;;
      *) targets+=("$a") ;;
    esac
  done
  cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
  ninja -C "$ROOT/$dir" "${targets[@]}"
}

# Starts Xvfb (1024x768x24) and openbox on a free display; sets DISPLAY,
# XVFB_PID and WM_PID. stop_display ends both by PID.
start_display() {
  # Xvfb picks a free display itself and writes its number once it listens,
  # so two suites started at the same moment never share a display.
  local numfile
  numfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -dpi 96 3>"$numfile" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 1 200); do
    [ -s "$numfile" ] && break
    sleep 0.05
  done
  export DISPLAY=":$(tr -d '[:space:]' <"$numfile")"
  rm -f "$numfile"
  for _ in $(seq 1 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.05
  done
  openbox >/dev/null 2>&1 &
  WM_PID=$!
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
}

stop_display() {
  [ -n "${WM_PID:-}" ] && kill "$WM_PID" 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  WM_PID=""
  XVFB_PID=""
}
