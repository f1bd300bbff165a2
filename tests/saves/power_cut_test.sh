#!/usr/bin/env bash
# A power cut right after each saves operation reports its result: the operation runs on an ext4
# file system on a loop device (mounted with noauto_da_alloc and a 600 s journal commit, so that
# nothing reaches the disk unless it is flushed), and the image file is copied the moment the
# line is printed. The copy is the disk as it stood: what the kernel still held in the page cache
# is not in it. After the copy's journal is replayed (e2fsck) and the next start has settled it,
# `userdata` and every backup must be what the running system shows, byte for byte.
# Last, the file system vanishes (an ext4 shutdown, every later question an I/O error) right
# after an import's record is renamed into place: the import must not say it was done.
#   power_cut_test.sh <save_ops_child> <folder with pimlet/save and pimlet/Pimlets> [runner]
# A Windows build's child is run by the runner (Wine), with the paths it is given on drive Z:.
# Needs root (loop devices and mounts); skips (77) where they cannot be had.
set -uo pipefail
child=$1
files=$2
runner=${3:-}
drive=
[ -n "$runner" ] && drive=Z:
run_child() { if [ -n "$runner" ]; then "$runner" "$child" "$@"; else "$child" "$@"; fi; }
skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "needs root for a loop device"
for tool in losetup mkfs.ext4 e2fsck debugfs mount umount python3; do
  command -v "$tool" >/dev/null || skip "no $tool"
done

work=$(mktemp -d /tmp/vorrin-power-cut.XXXXXX)
loop=
cleanup() {
  # A file system that was shut down may still be held by the child's Wine server.
  umount "$work/mnt" 2>/dev/null || umount -l "$work/mnt" 2>/dev/null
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
# Game names of this run's own: a copy of the game running elsewhere does not refuse the imports.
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
  local launcher="$drive$work/mnt/$case/port/build/work/VorrinLauncher.exe"
  local line
  line=$(run_child "$launcher" "$@" 2>&1 | head -n 1)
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
  run_child "$drive$after/work/VorrinLauncher.exe" settle >/dev/null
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
  "$drive$work/mnt/import/chosen"
run_case avatar "Juniper replaced Sorrel. Your previous save is in the backups." avatar \
  "$drive$files/pimlet/Pimlets/Juniper.vkp" 5
run_case setting "Setting saved." setting vsync off
run_case restore "Save restored. Your previous save is in the backups." restore \
  "$drive$work/mnt/restore/port/build/saves/backup_20251224_080000"

# An import that waits right after its record is in place (three save files, the Ugc folder,
# the flush of the new save, then the record) while `$1` is run; its line is left in $line and
# its exit in $ended.
paused_import() {
  coproc PAUSED {
    LAUNCHER_TEST_PAUSE_STEP=6 run_child "$drive$work/mnt/$case/port/build/work/VorrinLauncher.exe" \
      import "$drive$work/mnt/$case/chosen" 2>&1
    echo "exit $?"
  }
  # Bash forgets a coproc's descriptors once it ends: these copies stay.
  local from_child to_child pid=$PAUSED_PID paused= got
  exec {from_child}<&"${PAUSED[0]}" {to_child}>&"${PAUSED[1]}"
  while [ "$paused" != paused ] && IFS= read -r -t 120 paused <&"$from_child"; do :; done
  [ "$paused" = paused ] || fail "the import did not stop after its record: [$paused]"
  [ -f "$work/mnt/$case/port/build/userdata/VorrinLauncher.commit" ] || fail "no record at the pause"
  "$1"
  echo >&"$to_child"
  line=
  ended=
  while IFS= read -r -t 120 got <&"$from_child"; do
    case "$got" in
      "exit "*) ended=$got ;;
      *) [ -z "$line" ] && line=$got ;;
    esac
  done
  exec {from_child}<&- {to_child}>&-
  wait "$pid" 2>/dev/null
  case "$line" in
    "Save imported."*) fail "said [$line] though the change could not be asked about" ;;
  esac
  [ "$ended" != "exit 0" ] || fail "exit 0 though the change could not be asked about: [$line]"
}

# The next start finishes the import: the save is the chosen one, file for file.
expect_finished_from() {
  local build=$1/$case/port/build
  local settled
  settled=$(run_child "$drive$build/work/VorrinLauncher.exe" settle)
  [ "$settled" = "A save import that was cut short is now finished." ] ||
    fail "the next start said [$settled]"
  for f in Map.sav Pimlet.sav Player.sav Ugc/UgcFacePaint004.canvas.zs; do
    cmp -s "$1/$case/chosen/$f" "$build/userdata/save/$f" ||
      fail "$f is not the imported one after the next start"
  done
  echo "[$case] $line ($ended); next start: $settled"
}

# Every question about `userdata` fails (it is a link to itself, which no lookup can follow)
# right after the record is in place; afterwards it is put back.
case=unanswered
make_tree unanswered
unreachable() {
  mv "$work/mnt/unanswered/port/build/userdata" "$work/mnt/unanswered/port/build/userdata.away"
  ln -s userdata "$work/mnt/unanswered/port/build/userdata"
}
paused_import unreachable
rm "$work/mnt/unanswered/port/build/userdata"
mv "$work/mnt/unanswered/port/build/userdata.away" "$work/mnt/unanswered/port/build/userdata"
expect_finished_from "$work/mnt"

# The file system vanishes (EXT4_IOC_SHUTDOWN without flushing the journal: every later call
# fails with an I/O error) right after the record is in place. The disk as it then stood holds
# the record, and the next start finishes the import from it.
case=vanish
make_tree vanish
sync
shutdown() {
  python3 -c 'import fcntl, os, struct, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
fcntl.ioctl(fd, 0x8004587D, struct.pack("I", 2))' "$work/mnt" || fail "no shutdown"
}
paused_import shutdown
cp --sparse=always "$work/disk.img" "$work/cut.img"
e2fsck -fy "$work/cut.img" >/dev/null 2>&1
rm -rf "$work/cut" && mkdir -p "$work/cut"
debugfs -R "rdump /vanish $work/cut" "$work/cut.img" >/dev/null 2>&1 || fail "no tree in the copy"
expect_finished_from "$work/cut"

[ "$failures" -eq 0 ] && echo "every published file was whole after each cut"
[ "$failures" -eq 0 ]
