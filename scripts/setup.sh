#!/usr/bin/env bash
# Installs every package the build, the tests and the fuzz targets need.
set -euo pipefail

packages=(
    cmake ninja-build g++ clang libclang-rt-14-dev clang-format
    libgtest-dev libgmock-dev libbenchmark-dev
    gettext libasprintf-dev nlohmann-json3-dev locales
    # The GUI programs: Qt 5 widgets, tests and translations; the smoke tests' X server and the
    # X client library with which they find, photograph and close a program's window.
    qtbase5-dev qttools5-dev qttools5-dev-tools xvfb xauth libxcb1-dev fonts-dejavu-core
    # The viewer's print tests read the text of the PDF files they print.
    poppler-utils
    # Qt's own translations (qt_ru.qm, qtbase_ru.qm): the GUI programs carry them beside them.
    qttranslations5-l10n
)

missing=()
for package in "${packages[@]}"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
