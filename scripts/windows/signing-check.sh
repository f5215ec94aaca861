#!/usr/bin/env bash
# Proves the packaging script's signing step: makes a throwaway self-signed code-signing
# certificate with a random password, packages with it into a scratch folder and checks the
# signatures of the packaged executable, the installer and the uninstaller the installer
# carries with osslsigncode verify. The key,
# the certificate and the password live only in a private temporary folder and are never
# printed. (There is no time-stamp server here, so the signatures carry no time stamp.)
# Usage: scripts/windows/signing-check.sh   (after the windows build)
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pivlen-signing-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
chmod 700 "$scratch"

password=$(openssl rand -hex 24)
openssl req -x509 -newkey rsa:3072 -nodes -days 2 -subj "/CN=Pivlen signing check" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$scratch/key.pem" -out "$scratch/cert.pem" \
    2>/dev/null
openssl pkcs12 -export -inkey "$scratch/key.pem" -in "$scratch/cert.pem" \
    -out "$scratch/cert.pfx" -passout "fd:3" 3<<<"$password"

PIVLEN_SIGNING_CERTIFICATE=$scratch/cert.pfx PIVLEN_SIGNING_PASSWORD=$password \
    PIVLEN_SIGNED_UNINSTALLER_COPY=$scratch/uninstall.exe \
    PIVLEN_PACKAGE_DIR=$scratch/packages "$repo/scripts/package-windows.sh" >/dev/null
if [ ! -f "$scratch/uninstall.exe" ]; then
    echo "signing-check: the uninstaller inside the installer was not signed" >&2
    exit 1
fi

unzip -q "$scratch"/packages/*.zip -d "$scratch/unzipped"
for file in "$scratch"/unzipped/*/*.exe "$scratch"/packages/*-setup.exe "$scratch/uninstall.exe"; do
    if ! result=$(osslsigncode verify -CAfile "$scratch/cert.pem" -in "$file" 2>&1); then
        echo "$result" >&2
        echo "signing-check: $(basename "$file") carries no valid signature" >&2
        exit 1
    fi
    echo "signing-check: $(basename "$file"): $(grep -m1 -E '^[[:space:]]*Subject:' <<<"$result" |
        sed 's/^[[:space:]]*//'); $(grep -m1 'Signature verification' <<<"$result")"
done
