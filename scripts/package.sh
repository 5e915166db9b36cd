#!/usr/bin/env bash
# Makes a package a user installs, into build/packages:
#   scripts/package.sh deb [OPTION...]   the Debian package (paperloom_VERSION_amd64.deb),
#                                        linked against Debian's shared libraries
#   scripts/package.sh zip [OPTION...]   the Windows zip (Paperloom-VERSION-windows-x86_64.zip),
#                                        Paperloom.exe alone cross-built by scripts/build-windows.sh
# Options:
#   --donation-host HOST --donation-button-id ID
#       the donation page (both or neither): the program opens
#       https://HOST/donate?hosted_button_id=ID&source=url after a completed
#       run that finds "Donate Now.url", and the zip's folder holds that marker,
#       so the first run opens the page once. Without them the program carries
#       a placeholder address and the zip holds no marker.
#   --add-source-entries, --rebuild-libraries
#       (zip only) as for scripts/build-windows.sh
# PAPERLOOM_JOBS sets the number of parallel jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: scripts/package.sh deb|zip [--donation-host HOST --donation-button-id ID] [--add-source-entries] [--rebuild-libraries]"
kind=${1:-}
shift || true
host="" button="" windowsOptions=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --donation-host) host=${2:?$usage}; shift 2 ;;
    --donation-button-id) button=${2:?$usage}; shift 2 ;;
    --add-source-entries | --rebuild-libraries)
      [[ $kind == zip ]] || { echo "$1 is for the zip only" >&2; exit 2; }
      windowsOptions+=("$1"); shift ;;
    *) echo "unknown argument: $1" >&2; echo "$usage" >&2; exit 2 ;;
  esac
done
if [[ -n $host && -n $button ]]; then
  donation=(-DPAPERLOOM_DONATION_HOST="$host" -DPAPERLOOM_DONATION_BUTTON_ID="$button")
elif [[ -z $host && -z $button ]]; then
  # Back to the placeholders, whatever an earlier package was made with.
  donation=(-UPAPERLOOM_DONATION_HOST -UPAPERLOOM_DONATION_BUTTON_ID)
else
  echo "give both --donation-host and --donation-button-id, or neither" >&2
  exit 2
fi
jobs=${PAPERLOOM_JOBS:-$(nproc)}
output=$PWD/build/packages
mkdir -p "$output"
case $kind in
  deb)
    scripts/install-dependencies.sh --packages
    cmake -S . -B build/package-deb -DCMAKE_BUILD_TYPE=Release -DPAPERLOOM_BUILD_TESTS=OFF "${donation[@]}" >/dev/null
    cmake --build build/package-deb -j "$jobs"
    (cd build/package-deb && cpack -G DEB -B "$output")
    ;;
  zip)
    PAPERLOOM_JOBS=$jobs PAPERLOOM_SOURCE_ENTRIES_ADVICE="scripts/package.sh zip --add-source-entries" \
      scripts/build-windows.sh --program-only "${windowsOptions[@]}" "${donation[@]}"
    (cd build/windows/package && cpack -G ZIP -B "$output")
    ;;
  *)
    echo "$usage" >&2
    exit 2
    ;;
esac
rm -rf "$output/_CPack_Packages"
