# Shared by scripts/run and scripts/test: installs what is missing and builds.
# Sourced, not run.

ZARNEX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages the build, the tests and the program need (desktop-file-utils, shared-mime-info
# and dpkg-dev check and build the Debian package; librsvg2-bin renders the icon's PNG sizes;
# qt6-svg-dev and libxlsxwriter-dev serve the charts and the workbook export; ccache and lld-14 make
# the builds quicker).
ZARNEX_PACKAGES=(
  qt6-base-dev qt6-translations-l10n libusb-0.1-4 libusb-dev fonts-liberation2 poppler-utils
  xvfb xauth cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libbenchmark-dev
  clang-format umockdev libumockdev-dev pkg-config qt6-svg-dev libxlsxwriter-dev
  desktop-file-utils shared-mime-info dpkg-dev librsvg2-bin xdg-utils ccache lld-14
)

zarnex_install_missing() {
  local missing=()
  local p
  for p in "${ZARNEX_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# zarnex_build DIR [cmake options...]
zarnex_build() {
  local dir="$1"
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$ZARNEX_ROOT" -B "$dir" -G Ninja "$@"
  fi
  if ! cmake --build "$dir"; then
    # Qt's generated moc sources can miss headers that arrived with a pull into an existing
    # build folder; regenerate them once before giving up.
    echo "Build failed; regenerating Qt's generated sources and trying once more"
    find "$dir" -maxdepth 4 -type d -name '*_autogen' -prune -exec rm -rf {} +
    cmake -S "$ZARNEX_ROOT" -B "$dir" >/dev/null
    cmake --build "$dir"
  fi
}
