# shellcheck shell=bash
# Sourced by the scripts that hand paths to Windows programs under Wine.

# windows_path PATH: the Windows path of a Unix file or folder (it need not exist yet), through
# Wine's drive Z:, which is the Unix root in every Wine prefix.
windows_path() {
    # shellcheck disable=SC1003 # tr's backslash
    echo "Z:$(realpath -m "$1" | tr / '\\')"
}

# unix_path WINDOWS_PATH: the Unix path of a Windows path of the Wine prefix $WINEPREFIX (a
# drive C: path lies inside the prefix: only Wine knows where).
unix_path() {
    winepath -u "$1" 2>/dev/null
}
