#!/usr/bin/env bash
# Reads the resources back out of the built Windows executable (Debian's icoutils wrestool)
# and fails when one is missing: the icon, the application manifest with what it must say,
# and the version resource with every field a Windows user sees. Prints what it found.
# Usage: scripts/windows/check-resources.sh program.exe [expected version [expected firmware]]
set -euo pipefail

program=$1
expected_version=${2:-}
expected_firmware=${3:-}
fault=0

missing() {
    echo "check-resources: $*" >&2
    fault=1
}

listing=$(wrestool -l "$program")
for kind in group_icon icon version; do
    count=$(grep -c "\[type=$kind " <<<"$listing" || true)
    if [ "$count" -eq 0 ]; then
        missing "no $kind resource"
    else
        echo "$kind: $count"
    fi
done

# The manifest (resource type 24, id 1: the one Windows reads when the program starts).
manifest=$(wrestool -x --raw --type=24 --name=1 "$program" 2>/dev/null || true)
if [ -z "$manifest" ]; then
    missing "no application manifest (resource type 24, id 1)"
else
    for needed in 'requestedExecutionLevel level="asInvoker"' \
        'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' \
        '>PerMonitorV2' 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"'; do
        if grep -qF "$needed" <<<"$manifest"; then
            echo "manifest: $needed"
        else
            missing "the manifest lacks $needed"
        fi
    done
fi

# The version resource's strings: UTF-16 keys, each followed by its value.
strings=$(wrestool -x --raw --type=16 "$program" | iconv -f UTF-16LE -t UTF-8 2>/dev/null |
    tr -c '[:print:]' '\n' | sed '/^.\{0,1\}$/d' || true)
value_of() {
    awk -v key="$1" 'found { print; exit } $0 == key { found = 1 }' <<<"$strings"
}
for key in CompanyName FileDescription FileVersion FirmwareVersion LegalCopyright \
    OriginalFilename ProductName ProductVersion; do
    value=$(value_of "$key")
    if [ -z "$value" ]; then
        missing "the version resource has no $key"
    else
        echo "version: $key = $value"
    fi
done
if [ -n "$expected_version" ] && [ "$(value_of FileVersion)" != "$expected_version" ]; then
    missing "FileVersion is not $expected_version"
fi
if [ -n "$expected_firmware" ] && [ "$(value_of FirmwareVersion)" != "$expected_firmware" ]; then
    missing "FirmwareVersion is not $expected_firmware"
fi
if grep -qi yourcompany <<<"$strings"; then
    missing "the version resource still names JUCE's default company"
fi

exit $fault
