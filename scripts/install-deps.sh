#!/usr/bin/env bash
# The one list of Debian packages that the build, the tests, the fuzzing and
# the demo need.
# Installs only what is missing; works as root on a fresh machine.
set -euo pipefail

packages=(
    # The sample install media's driver cabinet: gcab makes it, cabextract
    # lists it.
    cabextract
    clang
    cmake
    # For the print road's benchmark alone (bench_PrintRoad), which starts a
    # private cupsd of its own; nothing else uses CUPS.
    cups
    cups-client
    dante-server
    fontconfig
    # With printer-driver-postscript-hp, the two makers of the sample install
    # media's printer models.
    foomatic-db-compressed-ppds
    fonts-liberation2
    # The Type 1 fonts the font download's tests register, from their metrics.
    fonts-urw-base35
    g++
    gcab
    ghostscript
    # The ISO language and country codes the installer's language table is
    # checked against.
    iso-codes
    jq
    libcairo2-dev
    libcjson-dev
    libclang-rt-14-dev
    # The PostScript core reads printer descriptions through libcups; the
    # driver's PPD parser is compared with it by a test and a benchmark.
    libcups2-dev
    libcupsimage2-dev
    libcurl4-openssl-dev
    libexpat1-dev
    libfontconfig-dev
    libfreetype-dev
    libgmock-dev
    libgtest-dev
    # LZ32 expansion of install media's compressed files.
    libmspack-dev
    # The installer's zip extraction.
    libminizip-dev
    libpango1.0-dev
    libsqlite3-dev
    libsqliteodbc
    libssl-dev
    # The linker of the trees where installed (CMakeLists.txt); the default
    # linker does the same, slower.
    lld
    mariadb-client
    # mscompress and msexpand make and check the LZ32 tests' compressed files.
    mscompress
    mariadb-server
    netbase
    ninja-build
    odbc-mariadb
    # Java's native interface for the install log library's Java method, and
    # the javac and java its test compiles and runs a Java program with.
    openjdk-17-jdk-headless
    openprinting-ppds
    openssl
    passwd
    pkg-config
    poppler-utils
    # More real PPDs for the PPD parser's sample.
    printer-driver-postscript-hp
    python3
    python3-aiosmtpd
    # Makes the many font families of the fonts page's benchmark.
    python3-fonttools
    python3-ntlm-auth
    # Reads the PE fixtures' versions that the version calls are compared with.
    python3-pefile
    python3-samba
    socat
    sqlite3
    tinyproxy
    tzdata
    # The zip tests' and benchmark's baseline.
    unzip
    unixodbc-dev
    zlib1g-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Services that packages would start (cupsd on port 631, the database server)
# stay stopped while they install: whatever needs one starts its own.
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
    $sudo chmod 755 "$policy"
    trap '$sudo rm -f "$policy"' EXIT
fi
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
