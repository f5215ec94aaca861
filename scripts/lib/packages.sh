# shellcheck shell=bash
# Sourced by the setup scripts. Needs scripts/lib/steps.sh.
# install_missing_packages PACKAGE...: installs those of the Debian packages that are not
# installed (with sudo unless root), quietly; with all of them in place it only checks.
install_missing_packages() {
    local missing=() p sudo=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    quietly "apt-get update" "${sudo[@]}" apt-get update -qq || return
    quietly "installing ${missing[*]}" "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
