#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running the game need.
# Quiet and quick when everything is already present.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev
  libopenal-dev libsndfile1-dev
  nlohmann-json3-dev
  libboost-dev libssl-dev libsqlite3-dev libicu-dev
  libpq-dev postgresql nginx-light
  libsecret-1-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libstb-dev
  fonts-league-spartan fonts-dejavu-core
  xvfb xauth xdotool
  clang libclang-rt-14-dev
  emscripten chromium
)

# The browser tests' driver (playwright-core, pinned in tests/web/package-lock.json;
# it downloads no browser: the tests use Debian's Chromium).
install_browser_driver() {
  local dir
  dir="$(cd "$(dirname "$0")/.." && pwd)/tests/web"
  if [[ -f "$dir/package-lock.json" && ! -d "$dir/node_modules/playwright-core" ]] && command -v npm >/dev/null 2>&1; then
    echo "bootstrap: installing playwright-core for the browser tests"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error </dev/null >/dev/null)
  fi
}

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if [[ ${#missing[@]} -eq 0 ]]; then
  install_browser_driver
  exit 0
fi

echo "bootstrap: installing ${missing[*]}"
SUDO=()
if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO=(sudo)
  else
    echo "bootstrap: missing packages (${missing[*]}) and not root; install them or run as root" >&2
    exit 1
  fi
fi
"${SUDO[@]}" apt-get update -qq </dev/null
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null >/dev/null
install_browser_driver
echo "bootstrap: done"
