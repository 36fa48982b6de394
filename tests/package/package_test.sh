#!/bin/sh
# What `make install` and `make deb` give a desktop: the installed files, a
# desktop entry that validates and starts the window, a manual page that
# renders without warnings and names every option, the icon, and a Debian
# package whose dependencies cover every shared library the program links (and
# recommend the ones it loads to record videos), in which lintian finds no
# error.
#   package_test.sh SOURCE_DIR BUILD_DIR
# Exits 77 (skipped) where a tool it needs cannot be had.
set -u
source_dir=$1
build=$2
for tool in desktop-file-validate man lintian dpkg-deb dpkg-shlibdeps cpack objdump file; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# make install: DESTDIR and the prefix honoured, these files and no others.
DESTDIR="$work/root" cmake --install "$build" --prefix /opt/pd >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install failed"; }
(cd "$work/root" && find . -type f | sort) >"$work/installed"
cat >"$work/expected" <<'LIST'
./opt/pd/bin/palette-demo
./opt/pd/share/applications/palette-demo.desktop
./opt/pd/share/doc/palette-demo/changelog.gz
./opt/pd/share/doc/palette-demo/copyright
./opt/pd/share/icons/hicolor/256x256/apps/palette-demo.png
./opt/pd/share/man/man1/palette-demo.1.gz
LIST
# The window's module, where the program looks for it.
module=""
if [ -e "$build/palette-demo-window.so" ]; then
  module=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$build/CMakeCache.txt")/palette-demo/displays/palette-demo-window.so
  echo "./opt/pd/$module" >>"$work/expected"
  sort -o "$work/expected" "$work/expected"
fi
diff "$work/expected" "$work/installed" || fail "installed files differ (- expected, + installed)"
root=$work/root/opt/pd

# The installed program finds its window: with no display server to answer,
# it says so, not that the window cannot be loaded.
if [ -n "$module" ]; then
  DISPLAY=:9876 SDL_VIDEODRIVER=x11 WAYLAND_DISPLAY= "$root/bin/palette-demo" --display=window --keys=a \
    </dev/null >/dev/null 2>"$work/window.err"
  grep -q 'no display server answers' "$work/window.err" ||
    fail "the installed program does not find its window: $(cat "$work/window.err")"
fi

# The desktop entry: valid, the window with no terminal, the installed icon.
entry=$root/share/applications/palette-demo.desktop
desktop-file-validate "$entry" >"$work/validate" 2>&1
[ -s "$work/validate" ] && { cat "$work/validate"; fail "desktop-file-validate complains"; }
grep -qx 'Exec=palette-demo --display=window' "$entry" || fail "the entry does not start the window"
grep -qx 'Terminal=false' "$entry" || fail "the entry asks for a terminal"
grep -qx 'Icon=palette-demo' "$entry" || fail "the entry names another icon"
file "$root/share/icons/hicolor/256x256/apps/palette-demo.png" | grep -q 'PNG image data, 256 x 256' ||
  fail "the icon is not a 256x256 PNG"

# The manual page renders with no warning and holds every option of --help.
MANWIDTH=80 man --warnings -l "$root/share/man/man1/palette-demo.1.gz" >"$work/man.txt" 2>"$work/man.err"
[ -s "$work/man.err" ] && { cat "$work/man.err"; fail "man -l warns"; }
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS DISPLAYS 'EXIT STATUS'; do
  grep -qx "$section" "$work/man.txt" || fail "the manual page has no $section"
done
"$root/bin/palette-demo" --help | grep -o -- '--[a-z][a-z-]*' | sort -u >"$work/options"
[ -s "$work/options" ] || fail "--help names no options"
while read -r option; do
  grep -q -- "$option" "$work/man.txt" || fail "the manual page does not describe $option"
done <"$work/options"

# The Debian package.
cpack --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/deb/*.deb 2>/dev/null | head -n 1)
if [ -z "$deb" ]; then
  fail "no package was made"
else
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort >"$work/packaged"
  sed 's|^\./opt/pd/|./usr/|' "$work/expected" | sort | diff - "$work/packaged" ||
    fail "packaged files differ (- expected, + packaged)"
  depends=$(dpkg-deb -f "$deb" Depends)
  # Every library the program and its window module need, by the package
  # that holds it here.
  for library in $(objdump -p "$root/bin/palette-demo" ${module:+"$root/$module"} |
    awk '$1 == "NEEDED" {print $2}' | sort -u); do
    path=$(ldconfig -p | awk -v lib="$library" '$1 == lib {print $NF; exit}')
    package=$(dpkg -S "$path" 2>/dev/null | head -n 1 | cut -d: -f1)
    [ -z "$package" ] && package=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | head -n 1 | cut -d: -f1)
    case ", $depends," in
      *", $package "* | *", $package,"*) ;;
      *) fail "Depends lacks $package (for $library): $depends" ;;
    esac
  done
  # FFmpeg's libraries, loaded only to record a video, are recommended.
  if grep -q '^FFMPEG_FOUND:INTERNAL=1' "$build/CMakeCache.txt"; then
    dpkg-deb -f "$deb" Recommends | grep -q '^libavformat[0-9]' ||
      fail "Recommends lacks libavformat: $(dpkg-deb -f "$deb" Recommends)"
  fi
  lintian --no-tag-display-limit "$deb" >"$work/lintian" 2>&1
  grep '^E:' "$work/lintian" && fail "lintian reports errors"
  grep '^W:' "$work/lintian"
fi

[ "$failures" -eq 0 ] && echo "package: all checks passed"
[ "$failures" -eq 0 ]
