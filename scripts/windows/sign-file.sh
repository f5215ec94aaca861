#!/usr/bin/env bash
# Signs one Windows executable in place with osslsigncode (SHA-256, no time stamp): the
# certificate is the PKCS#12 file PIVLEN_SIGNING_CERTIFICATE, its password
# PIVLEN_SIGNING_PASSWORD, which reaches osslsigncode through a pipe, never on a command
# line, and is never printed. scripts/package-windows.sh signs the program and the installer
# with it, and makensis the uninstaller inside the installer (!uninstfinalize). When
# PIVLEN_SIGNED_UNINSTALLER_COPY names a file, a signed uninstaller is also copied there, for
# scripts/windows/signing-check.sh to verify.
# Usage: scripts/windows/sign-file.sh FILE DESCRIPTION [uninstaller]
set -euo pipefail

file=$1
description=$2
signed=$file.signed
osslsigncode sign -pkcs12 "$PIVLEN_SIGNING_CERTIFICATE" \
    -readpass <(printf '%s' "$PIVLEN_SIGNING_PASSWORD") \
    -n "$description" -h sha256 -in "$file" -out "$signed" >/dev/null
mv "$signed" "$file"
if [ "${3:-}" = uninstaller ] && [ -n "${PIVLEN_SIGNED_UNINSTALLER_COPY:-}" ]; then
    cp "$file" "$PIVLEN_SIGNED_UNINSTALLER_COPY"
fi
