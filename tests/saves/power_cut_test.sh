#!/usr/bin/env bash
# A power cut right after each saves operation reports its result: the operation runs on an ext4
# file system on a loop device (mounted with noauto_da_alloc and a 600 s journal commit, so that
# nothing reaches the disk unless it is flushed), and the image file is copied the moment the
# line is printed. The copy is the disk as it stood: what the kernel still held in the page cache
# is not in it. After the copy's journal is replayed (e2fsck) and the next start has settled it,
# `userdata` and every backup must be what the running system shows, byte for byte.
#   power_cut_test.sh <save_ops_child> <folder with pimlet/save and pimlet/Pimlets>
# Needs root (loop devices and mounts); skips (77) where they cannot be had.
set -uo pipefail
child=$1
files=$2
skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "needs root for a loop device"
for tool in losetup mkfs.ext4 e2fsck debugfs mount umount; do
  command -v "$tool" >/dev/null || skip "no $tool"
done

work=$(mktemp -d /tmp/vorrin-power-cut.XXXXXX)
loop=
cleanup() {
  umount "$work/mnt" 2>/dev/null
  [ -n "$loop" ] && losetup -d "$loop" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
truncate -s 96M "$work/disk.img"
mkfs.ext4 -q -F "$work/disk.img" || skip "mkfs.ext4 failed"
loop=$(losetup --find --show "$work/disk.img" 2>/dev/null) || skip "no loop device"
mkdir -p "$work/mnt"
mount -o noauto_da_alloc,commit=600 "$loop" "$work/mnt" || skip "cannot mount the image"
export HOME="$work/home" XDG_DATA_HOME="$work/home/data"
# Game names of this run's own: a game (or another run's stand-in) running elsewhere on the
# machine would make every operation refuse with "Close the game".
export LAUNCHER_TEST_GAME_PROGRAMS="vorrin_play_cut$$.exe,vorrin_native_cut$$.exe"
mkdir -p "$XDG_DATA_HOME"

failures=0
fail() {
  echo "FAIL [$case]: $*"
  failures=$((failures + 1))
}

# An installation with the demo save in `userdata`, an older backup, and a save to import.
make_tree() {
  local build="$work/mnt/$1/port/build"
  mkdir -p "$build/work" "$build/userdata" "$build/saves/backup_20251224_080000/save" \
    "$build/config"
  # A settings file long enough that a cut-short rewrite would show.
  for i in $(seq 1 400); do printf 'key_%d = %d\r\n' "$i" "$i"; done >"$build/config/graphics.ini"
  cp -r "$files/pimlet/save" "$build/userdata/"
  echo settings >"$build/userdata/settings.dat"
  cp "$files/pimlet/save/"*.sav "$build/saves/backup_20251224_080000/save/"
  echo "older map" >"$build/saves/backup_20251224_080000/save/Map.sav"
  mkdir -p "$work/mnt/$1/chosen/Ugc"
  cp "$files/pimlet/save/"*.sav "$work/mnt/$1/chosen/"
  head -c 300000 /dev/urandom >"$work/mnt/$1/chosen/Map.sav"
  head -c 200000 /dev/urandom >"$work/mnt/$1/chosen/Ugc/UgcFacePaint004.canvas.zs"
}

run_case() {
  case=$1
  local expected=$2
  shift 2
  make_tree "$case"
  sync  # the tree as it was before is on the disk: the old state must be there to fall back to
  local launcher="$work/mnt/$case/port/build/work/VorrinLauncher.exe"
  local line
  line=$("$child" "$launcher" "$@" 2>&1 | head -n 1)
  # The power cut: the disk as it stands this moment.
  cp --sparse=always "$work/disk.img" "$work/cut.img"
  [ "$line" = "$expected" ] || fail "printed [$line], not [$expected]"
  e2fsck -fy "$work/cut.img" >/dev/null 2>&1
  [ $? -le 1 ] || fail "e2fsck could not repair the copy"
  rm -rf "$work/cut"
  mkdir -p "$work/cut"
  debugfs -R "rdump /$case $work/cut" "$work/cut.img" >/dev/null 2>&1 || fail "no tree in the copy"
  local after="$work/cut/$case/port/build"
  # The next start settles what the cut left, as the launcher does.
  "$child" "$after/work/VorrinLauncher.exe" settle >/dev/null
  local live="$work/mnt/$case/port/build"
  diff -r "$live/userdata" "$after/userdata" >"$work/diff" 2>&1 ||
    fail "userdata after the cut: $(head -c 400 "$work/diff")"
  diff -r "$live/saves" "$after/saves" >"$work/diff" 2>&1 ||
    fail "the backups after the cut: $(head -c 400 "$work/diff")"
  diff -r "$live/config" "$after/config" >"$work/diff" 2>&1 ||
    fail "the settings after the cut: $(head -c 400 "$work/diff")"
  echo "[$case] $line"
}

run_case backup "Backup made." backup
run_case import "Save imported. Your previous save is in the backups." import \
  "$work/mnt/import/chosen"
run_case avatar "Juniper replaced Sorrel. Your previous save is in the backups." avatar \
  "$files/pimlet/Pimlets/Juniper.vkp" 5
run_case setting "Setting saved." setting vsync off
run_case restore "Save restored. Your previous save is in the backups." restore \
  "$work/mnt/restore/port/build/saves/backup_20251224_080000"

[ "$failures" -eq 0 ] && echo "every published file was whole after each cut"
[ "$failures" -eq 0 ]
