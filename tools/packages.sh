# Sourced by the set-up scripts: installs, with apt-get, the Debian packages
# named as arguments that are not installed yet.
install_missing() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "installing: ${missing[*]}"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
}

# What building the programs and the library needs.
build_packages=(g++ cmake ninja-build pkgconf libgmp-dev libx11-dev)
# What the tests need beyond that: the test framework, a real X server with
# its fonts and a key-event sender for the viewer, clang for the fuzz target.
test_packages=(libgtest-dev xvfb xfonts-base libxtst-dev clang libclang-rt-14-dev)
# What the demo needs beyond the build: an X server and a screenshot tool.
demo_packages=(xvfb xfonts-base x11-utils x11-apps imagemagick xdotool)
