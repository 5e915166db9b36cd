#!/usr/bin/env bash
# Cross-builds Paperloom.exe and its unit tests for 64-bit Windows with
# Debian's mingw-w64, into one statically linked program that imports only
# Windows system DLLs. Every library comes from Debian: libzip, expat and
# libdeflate from its source packages (apt-get source), GoogleTest from the
# googletest package's sources, zlib from libz-mingw-w64-dev.
#   scripts/build-windows.sh [--add-source-entries] [--rebuild-libraries]
#                            [--program-only] [-DNAME=VALUE | -UNAME ...]
#     --add-source-entries  when apt knows no source packages, add deb-src
#                           entries copied from the machine's deb entries
#                           (also when PAPERLOOM_ADD_SOURCE_ENTRIES=1, as CI sets)
#     --rebuild-libraries   build the libraries again even when built before
#     --program-only        build Paperloom.exe alone, without the tests, in
#                           build/windows/package (what scripts/package.sh zip uses)
#     -D..., -U...          passed on to CMake when configuring the program
# The libraries are built once into build/windows/libraries and reused until
# this script or the toolchain file changes; the program and its tests are
# built in build/windows/program (build/windows/program/app/Paperloom.exe).
# The licence notices of what is linked into the program are gathered in
# build/windows/libraries/prefix/share/licenses, each in full.
# PAPERLOOM_JOBS sets the number of parallel jobs (default: the number of
# processors).
set -euo pipefail
cd "$(dirname "$0")/.."
project=$PWD

addSourceEntries=${PAPERLOOM_ADD_SOURCE_ENTRIES:-0}
rebuild=0
programOnly=0
cmakeOptions=()
for argument in "$@"; do
  case $argument in
    --add-source-entries) addSourceEntries=1 ;;
    --rebuild-libraries) rebuild=1 ;;
    --program-only) programOnly=1 ;;
    -D?* | -U?*) cmakeOptions+=("$argument") ;;
    *) echo "unknown argument: $argument" >&2; exit 2 ;;
  esac
done
# The command that adds the deb-src entries, as the caller of this script runs it.
sourceEntriesAdvice=${PAPERLOOM_SOURCE_ENTRIES_ADVICE:-scripts/build-windows.sh --add-source-entries}
jobs=${PAPERLOOM_JOBS:-$(nproc)}

scripts/install-dependencies.sh --windows

libraries=$project/build/windows/libraries
prefix=$libraries/prefix
toolchain=$project/cmake/MingwToolchain.cmake
host=x86_64-w64-mingw32
export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib
# Only the Windows libraries' own pkg-config files, never the build machine's.
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
unset PKG_CONFIG_PATH

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)

# Adds one deb-src entry for every deb entry of the apt sources, in the same
# format as each: deb822 stanzas go into a .sources file, one-line entries into
# a .list file. The addresses are copied as they are, never written here.
addDebSrcEntries() {
  local file stanzas="" lines=""
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f $file ]] || continue
    stanzas+=$(awk 'BEGIN {RS=""; ORS="\n\n"}
      { deb = 0; out = "";
        n = split($0, field, "\n");
        for (i = 1; i <= n; i++) {
          if (tolower(field[i]) ~ /^types:/) {
            if (field[i] ~ /[ \t]deb([ \t]|$)/) deb = 1;
            field[i] = "Types: deb-src";
          }
          out = out field[i] "\n";
        }
        if (deb) printf "%s\n", out }' "$file")$'\n'
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $file ]] || continue
    lines+=$(sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file")$'\n'
  done
  [[ -n ${stanzas//[$'\n']/} || -n ${lines//[$'\n']/} ]] ||
    { echo "no deb entries found in the apt sources to copy" >&2; exit 1; }
  if [[ -n ${stanzas//[$'\n']/} ]]; then
    printf '%s' "$stanzas" | "${sudo[@]}" tee /etc/apt/sources.list.d/paperloom-deb-src.sources >/dev/null
    echo "Added deb-src entries to /etc/apt/sources.list.d/paperloom-deb-src.sources"
  fi
  if [[ -n ${lines//[$'\n']/} ]]; then
    printf '%s' "$lines" | "${sudo[@]}" tee /etc/apt/sources.list.d/paperloom-deb-src.list >/dev/null
    echo "Added deb-src entries to /etc/apt/sources.list.d/paperloom-deb-src.list"
  fi
  "${sudo[@]}" apt-get update -qq
}

# Unpacks the newest revision of a Debian source package that downloads (the
# newest in the security suite is not always on the mirror yet) into
# $libraries/source and prints its folder; notes the version in versions.txt.
fetchSource() {
  local package=$1 version upstream folder
  mkdir -p "$libraries/source"
  for version in $(apt-cache showsrc "$package" | awk '$1=="Version:" {print $2}' | sort -u -r -V); do
    upstream=${version#*:}
    upstream=${upstream%-*}
    folder=$(find "$libraries/source" -maxdepth 1 -type d -name "$package-$upstream" | head -n 1)
    if [[ -z $folder ]] || [[ $(cat "$folder/.debian-version" 2>/dev/null) != "$version" ]]; then
      [[ -n $folder ]] && rm -rf "$folder"
      if ! (cd "$libraries/source" && apt-get source -qq "$package=$version" >"$libraries/source/$package.log" 2>&1); then
        echo "source package $package $version did not download; trying an older revision" >&2
        continue
      fi
      folder=$(find "$libraries/source" -maxdepth 1 -type d -name "$package-$upstream" | head -n 1)
      echo "$version" >"$folder/.debian-version"
    fi
    echo "$package $version" >>"$libraries/versions.txt"
    echo "$folder"
    return 0
  done
  echo "no revision of the source package $package could be downloaded" >&2
  exit 1
}

# Copies a licence notice into the package's licences as NAME.txt, with
# Windows line ends. Debian's copyright files name the full text of a common
# licence by where it lies on this machine (/usr/share/common-licenses/GPL-3);
# that text is copied beside the notice, and the notice names the copy
# (Licences\GPL-3.txt) instead, as no Windows machine has the original.
copyNotice() {
  local source=$1 name=$2 licences=$prefix/share/licenses reference text
  for reference in $(grep -o '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9]' "$source" | sort -u); do
    text=$(readlink -f "$reference")
    [[ -f $text ]] || { echo "$source refers to $reference, which this machine lacks" >&2; exit 1; }
    sed 's/\r*$/\r/' "$text" >"$licences/${text##*/}.txt"
  done
  perl -MCwd=abs_path -pe 's{/usr/share/common-licenses/([A-Za-z0-9.+-]*[A-Za-z0-9])}
    {"Licences\\" . (abs_path("/usr/share/common-licenses/$1") =~ s{.*/}{}r) . ".txt"}ge; s/\r*$/\r/' \
    "$source" >"$licences/$name.txt"
}

buildLibraries() {
  if ! apt-get source --print-uris -qq libzip >/dev/null 2>&1; then
    if [[ $addSourceEntries != 1 ]]; then
      cat >&2 <<EOF
apt knows no source packages on this machine (no deb-src entries), and the
Windows build takes libzip, expat and libdeflate from Debian's sources.
Run $sourceEntriesAdvice
to add deb-src entries copied from the existing deb entries, or add them yourself.
EOF
      exit 3
    fi
    echo "apt knows no source packages: adding deb-src entries beside the deb entries, as asked"
    addDebSrcEntries
  fi

  rm -rf "$prefix" "$libraries/build"
  mkdir -p "$prefix" "$libraries/build" "$prefix/share/licenses"
  : >"$libraries/versions.txt"
  local source

  # zlib: Debian's Windows build, static library only.
  echo "zlib $(dpkg-query -W -f='${Version}' libz-mingw-w64-dev) (libz-mingw-w64-dev)" >>"$libraries/versions.txt"

  echo "== libdeflate"
  source=$(fetchSource libdeflate)
  # Its Makefile names the static library libdeflatestatic.lib for Windows
  # and writes libdeflate.pc only at install; the import library of the DLL
  # it also installs is removed so that -ldeflate finds the static one.
  make -C "$source" -j "$jobs" CC="$CC" AR="$AR" libdeflatestatic.lib >"$libraries/build/libdeflate.log" 2>&1 ||
    { tail -n 30 "$libraries/build/libdeflate.log"; exit 1; }
  make -C "$source" -j "$jobs" CC="$CC" AR="$AR" PREFIX="$prefix" install >>"$libraries/build/libdeflate.log" 2>&1 ||
    { tail -n 30 "$libraries/build/libdeflate.log"; exit 1; }
  rm -f "$prefix"/lib/libdeflate.dll.a "$prefix"/lib/libdeflate.lib "$prefix"/lib/*.dll "$prefix"/bin/*.dll
  cp "$source/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
  copyNotice "$source/COPYING" libdeflate

  echo "== expat"
  source=$(fetchSource expat)
  # Autotools, as Debian builds it: its security patches test XML_DTD's value,
  # which the CMake template defines empty. The source is the upstream tree
  # without a generated configure script; buildconf.sh makes it.
  local expatSource=$libraries/build/expat-source
  rm -rf "$expatSource" && cp -r "$source/expat" "$expatSource"
  mkdir -p "$libraries/build/expat"
  (cd "$expatSource" && ./buildconf.sh && cd "$libraries/build/expat" &&
   "$expatSource/configure" --host=$host --prefix="$prefix" --disable-shared --enable-static \
     --without-docbook --without-examples --without-tests --without-xmlwf &&
   make -j "$jobs" && make install) >"$libraries/build/expat.log" 2>&1 ||
    { tail -n 30 "$libraries/build/expat.log"; exit 1; }
  copyNotice "$expatSource/COPYING" expat

  echo "== libzip"
  source=$(fetchSource libzip)
  cmake -S "$source" -B "$libraries/build/libzip" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DPAPERLOOM_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
    -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF \
    -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF >"$libraries/build/libzip.log" 2>&1 &&
  cmake --build "$libraries/build/libzip" -j "$jobs" >>"$libraries/build/libzip.log" 2>&1 &&
  cmake --install "$libraries/build/libzip" >>"$libraries/build/libzip.log" 2>&1 ||
    { tail -n 30 "$libraries/build/libzip.log"; exit 1; }
  copyNotice "$source/LICENSE" libzip

  echo "== GoogleTest"
  echo "googletest $(dpkg-query -W -f='${Version}' googletest) (googletest package sources)" >>"$libraries/versions.txt"
  cmake -S /usr/src/googletest -B "$libraries/build/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DPAPERLOOM_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_GMOCK=ON -DBUILD_SHARED_LIBS=OFF >"$libraries/build/googletest.log" 2>&1 &&
  cmake --build "$libraries/build/googletest" -j "$jobs" >>"$libraries/build/googletest.log" 2>&1 &&
  cmake --install "$libraries/build/googletest" >>"$libraries/build/googletest.log" 2>&1 ||
    { tail -n 30 "$libraries/build/googletest.log"; exit 1; }

  # The licence notices of Debian's Windows zlib and of the compiler's
  # runtime (libstdc++, libgcc, the mingw-w64 C runtime and winpthreads),
  # linked in by -static. GoogleTest is linked into the tests only.
  copyNotice /usr/share/doc/libz-mingw-w64-dev/copyright zlib
  copyNotice /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright gcc-runtime
  copyNotice /usr/share/doc/mingw-w64-common/copyright mingw-w64-runtime
  cp "$libraries/versions.txt" "$prefix/versions.txt"
}

# The libraries are built again when this script or the toolchain file changed.
recipe=$(cat "$project/scripts/build-windows.sh" "$toolchain" | sha256sum | cut -d' ' -f1)
if [[ $rebuild == 1 || ! -f $prefix/versions.txt || $(cat "$prefix/recipe" 2>/dev/null) != "$recipe" ]]; then
  echo "== Building the Windows libraries in build/windows/libraries"
  buildLibraries
  echo "$recipe" >"$prefix/recipe"
else
  echo "== Reusing the Windows libraries in build/windows/libraries (--rebuild-libraries builds them again)"
fi
echo "Libraries linked into Paperloom.exe:"
sed 's/^/  /' "$prefix/versions.txt"

if [[ $programOnly == 1 ]]; then
  echo "== Paperloom.exe"
  program=$project/build/windows/package
  tests=OFF
else
  echo "== Paperloom.exe and its tests"
  program=$project/build/windows/program
  tests=ON
fi
cmake -S . -B "$program" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DPAPERLOOM_WINDOWS_PREFIX="$prefix" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$project/tests/windows/wine.sh" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DPAPERLOOM_WERROR=ON -DPAPERLOOM_BUILD_TESTS=$tests \
  -DPAPERLOOM_SLOW_TESTS=$tests "${cmakeOptions[@]}" >/dev/null
cmake --build "$program" -j "$jobs"
echo "Built $program/app/Paperloom.exe"
