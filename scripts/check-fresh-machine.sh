#!/usr/bin/env bash
# Checks the Debian package and the README's two set-up commands as a new
# user meets them: makes a bare Debian 12 root with debootstrap (minbase:
# nothing else installed); installs the package made here by
# scripts/package.sh deb with apt (which brings its libraries) and runs the
# installed program on a copy of its example; then copies a clean clone of
# this checkout's HEAD into the root and runs scripts/run-example.sh, then
# CI's .ci/run (scripts/test.sh, allowed to add the deb-src entries the
# Windows build needs), chrooted, timing each.
# Too slow for CI; run it as root after changing what the project installs.
#   scripts/check-fresh-machine.sh [--package-only] [WORK_FOLDER]   (default: build/fresh-machine)
#     --package-only   check the Debian package alone
# The bare root is kept as WORK_FOLDER/base.tar and reused by later checks;
# each check unpacks a new root from it. The package archive is the one this
# machine's apt sources name, read at run time.
set -euo pipefail
cd "$(dirname "$0")/.."
project=$PWD

[[ $(id -u) -eq 0 ]] || { echo "run this as root: it uses debootstrap, mount and chroot" >&2; exit 1; }
packageOnly=0
if [[ ${1:-} == --package-only ]]; then
  packageOnly=1
  shift
fi
work=$(realpath -m "${1:-build/fresh-machine}")
mkdir -p "$work"

# The first Debian archive named in this machine's apt sources, in either
# of apt's formats (deb822 .sources files, one-line .list files).
archiveAddress() {
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f $file ]] || continue
    awk 'tolower($1)=="types:" {deb=($0 ~ / deb( |$)/)}
         tolower($1)=="uris:" && deb {print $2; exit}' "$file"
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $file ]] || continue
    awk '$1=="deb" {for (i=2; i<=NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/) {print $i; exit}}' "$file"
  done
}

command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap >/dev/null
if [[ ! -f $work/base.tar ]]; then
  address=$(archiveAddress | grep -m1 -v security || true)
  [[ -n $address ]] || { echo "no Debian archive found in the apt sources" >&2; exit 1; }
  echo "== debootstrap bookworm (minbase)"
  rm -rf "$work/base"
  debootstrap --variant=minbase bookworm "$work/base" "$address" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log"; exit 1; }
  tar -C "$work/base" -cf "$work/base.tar" .
  rm -rf "$work/base"
fi

root=$work/root
mounted=()
cleanUp() {
  local i
  for ((i=${#mounted[@]}-1; i>=0; i--)); do umount -l "${mounted[i]}" || true; done
}
trap cleanUp EXIT
[[ -d $root ]] && rm -rf --one-file-system "$root"
mkdir -p "$root"
tar -C "$root" -xf "$work/base.tar"

# The same package sources as this machine (its security suite included),
# and no services started by package scripts.
rm -f "$root/etc/apt/sources.list"
cp /etc/apt/sources.list "$root/etc/apt/" 2>/dev/null || true
# The deb-src entries the Windows build may have added here are left out,
# so that the check meets apt as a new machine has it.
for file in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
  [[ -f $file && ${file##*/} != paperloom-deb-src.* ]] && cp "$file" "$root/etc/apt/sources.list.d/"
done
cp /etc/resolv.conf "$root/etc/resolv.conf"
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"

for point in proc sys dev dev/pts; do
  mkdir -p "$root/$point"
  case $point in
    proc) mount -t proc proc "$root/proc" ;;
    sys) mount -t sysfs sys "$root/sys" ;;
    dev) mount --bind /dev "$root/dev" ;;
    dev/pts) mount -t devpts devpts "$root/dev/pts" ;;
  esac
  mounted+=("$root/$point")
done

inRoot() { chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

# The Debian package as a user installs it, into the still bare root.
echo "== apt install ./paperloom_*.deb, then the installed Paperloom on its example"
scripts/package.sh deb >"$work/package.log" 2>&1 || { tail -n 20 "$work/package.log"; exit 1; }
version=$(sed -n 's/^project(Paperloom VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
cp "build/packages/paperloom_${version}_amd64.deb" "$root/root/"
start=$(date +%s)
status=0
inRoot /bin/bash -c "set -e; apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq /root/paperloom_${version}_amd64.deb >/dev/null
  cp -r /usr/share/paperloom/example /root/example-run && cd /root/example-run
  printf 'Offer.docx\nSignature.png\n' | Paperloom
  ls Result/*/" >"$work/package-install.log" 2>&1 || status=$?
echo "exit status $status after $(( $(date +%s) - start )) s; its last lines:"
tail -n 8 "$work/package-install.log"
[[ $status -eq 0 ]] || exit "$status"
[[ $packageOnly -eq 0 ]] || exit 0

# A clean clone of what is committed, as CI gets it.
git clone -q --no-hardlinks --no-checkout "$project" "$root/root/paperloom"
git -C "$root/root/paperloom" checkout -q "$(git rev-parse HEAD)"
[[ -d $project/../shared ]] && cp -r "$project/../shared" "$root/root/shared"

for command in scripts/run-example.sh .ci/run; do
  echo "== $command"
  start=$(date +%s)
  status=0
  inRoot /bin/bash -c "cd /root/paperloom && $command" >"$work/${command##*/}.log" 2>&1 || status=$?
  echo "exit status $status after $(( $(date +%s) - start )) s; its last lines:"
  tail -n 8 "$work/${command##*/}.log"
  [[ $status -eq 0 ]] || exit "$status"
done
