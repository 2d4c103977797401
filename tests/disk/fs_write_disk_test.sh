#!/usr/bin/env bash
# "plugin:fs|write_text_file" on file systems that users really have, set up
# by the test in a mount namespace of its own (nothing it mounts is seen
# outside): a full tmpfs, ext4, btrfs and xfs images, a board file that is a
# bind mount, a board with a second name, a board shared with an ACL and
# carrying a user attribute, chattr flags, a FUSE file system of the test's
# own, and the ordinary user "nobody" where a case is about one.
#
# usage: fs_write_disk_test.sh CASE FS_WRITE_TOOL [FUSE_TEST_FS]
#   in-place:KIND  a write that cannot replace the file, on a full disk and
#                  with room; KIND is hard-link, owner-not-kept,
#                  folder-without-create-rights or bind-mount
#   new-file    new files on a full disk
#   attributes  a replace keeps the ACL and the attributes
#   reservation a failed write in place on ext4 keeps no space it reserved
#   copy-on-write:FS  writes in place on a nearly full btrfs or xfs with
#                  reflinked copies, growing, same size and shrinking
#   flags:FS    a replace keeps the chattr flags on ext4 or btrfs
#   append-only-folder  saves in a folder with chattr +a leave no names
#   fuse:KIND   on the test's FUSE file system: links-refused (a new file
#               never shows partly written), mode-not-needed (a refused
#               chmod of an unchanged mode is no reason to write in place),
#               narrowed-during-write (a mode or ACL narrowed during the
#               write stays narrowed), writes-in-flight (six writes to one
#               hard-linked file at once leave one content, whole)
set -euo pipefail
case_name=$1 tool=$2 fuse_fs=${3:-}

[ "$(id -u)" -eq 0 ] || { echo "SKIP: mounting and changing users need root"; exit 77; }
for command in unshare setpriv setfacl getfacl setfattr getfattr; do
  command -v "$command" > /dev/null || { echo "SKIP: $command is not installed"; exit 77; }
done
if [ -z "${TESSERY_DISK_NAMESPACE:-}" ]; then
  TESSERY_DISK_NAMESPACE=1 exec unshare --mount --propagation private "$0" "$@"
fi

work=$(mktemp -d /tmp/tessery-disk.XXXXXX)
disk=$work/disk
fuse_pid='' writer='' backing=$work/backing
cleanup() {
  # A write held by the FUSE file system would keep it from unmounting.
  rm -f "$work/hold"
  [ -z "$writer" ] || kill -KILL "$writer" 2> /dev/null || true
  if [ -n "$fuse_pid" ]; then
    umount "$work/fuse" 2> /dev/null || umount -l "$work/fuse" 2> /dev/null || true
    wait "$fuse_pid" 2> /dev/null || true
  fi
  for image in ext4 btrfs xfs fast; do umount "$work/$image" 2> /dev/null || true; done
  umount -R "$work/disk" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
mkdir "$disk"
mount -t tmpfs -o size=2m,mode=0755 tessery-test "$disk"
# The ordinary user cannot reach every build folder (a clone below /root).
install -m 0755 "$tool" "$work/fs_write_tool"
tool=$work/fs_write_tool

nobody=65534
fail() {
  echo "FAIL: $case_name: $*" >&2
  exit 1
}
fill_disk() { dd if=/dev/zero of="$disk/.filler" bs=4096 status=none 2> /dev/null || true; }
free_disk() { rm -f "$disk/.filler"; }

# write WHO PATH BYTES [OPTIONS]: WHO is root or user; the failure text is
# left in $work/error.
write() {
  local who=$1 path=$2 bytes=$3
  shift 3
  local as=()
  [ "$who" = user ] && as=(setpriv --reuid=$nobody --regid=$nobody --clear-groups --)
  "${as[@]}" "$tool" "$path" "$@" < "$bytes" 2> "$work/error"
}
expect_failure() {
  if write "$@"; then fail "the write of $2 succeeded"; fi
  grep -qF "$expected_error" "$work/error" || fail "$2: $(cat "$work/error")"
}
no_leftovers() {
  local left
  left=$(find "$1" -name '.*.tmp-*')
  [ -z "$left" ] || fail "left beside the board: $left"
}

# Boards shaped like the page's: 2-space JSON, the new one longer than any
# room a full disk has.
board() {
  node -e 'const n=+process.argv[1];const items=[];for(let i=0;i<n;i++)items.push({id:"row-"+i,type:"note",title:"Row "+i,text:"x".repeat(40)});process.stdout.write(JSON.stringify({appTitle:process.argv[2],items},null,2))' "$@"
}
skip() {
  echo "SKIP: $*"
  exit 77
}
# use_image FS: an image of FS (ext4, btrfs, xfs) mounted as $disk, or a
# skip where none can be made. The images are sparse: only what is written
# takes room. mkfs.xfs makes nothing under 300 MiB, mkfs.btrfs nothing under
# 109 MiB.
use_image() {
  local kind=$1 size=16m
  local make=(mkfs.ext4 -q)
  case $kind in
    btrfs) size=128m make=(mkfs.btrfs -q) ;;
    xfs) size=300m make=(mkfs.xfs -q -m reflink=1) ;;
  esac
  command -v "${make[0]}" > /dev/null || skip "${make[0]} is not installed"
  mkdir "$work/$kind"
  truncate -s "$size" "$work/$kind.img"
  "${make[@]}" "$work/$kind.img" > /dev/null && mount -o loop "$work/$kind.img" "$work/$kind" ||
    skip "no $kind image can be mounted here"
  disk=$work/$kind
}
use_ext4() { use_image ext4; }
# use_fuse [OPTIONS]: the test's FUSE file system over $backing, by default
# $work/backing (on the
# temporary folder's own file system, which keeps ACLs),
# mounted as $work/fuse.
use_fuse() {
  [ -n "$fuse_fs" ] && [ -x "$fuse_fs" ] || skip "the test's FUSE file system was not built (no libfuse3-dev)"
  [ -c /dev/fuse ] || skip "/dev/fuse is missing: FUSE cannot be used here"
  mkdir -p "$backing" "$work/fuse"
  "$fuse_fs" "$backing" "$work/fuse" "$@" 2> "$work/fuse.log" &
  fuse_pid=$!
  wait_for_mount "$work/fuse" || { cat "$work/fuse.log"; skip "the FUSE file system cannot be mounted here"; }
}
# wait_for CONDITION...: up to 10 s.
wait_for() {
  local i
  for i in $(seq 1 1000); do
    "$@" && return 0
    sleep 0.01
  done
  return 1
}
# A FUSE file system that ended at its start is not waited for.
mounted() { mountpoint -q "$1" || { kill -0 "$fuse_pid" 2> /dev/null || return 2; return 1; }; }
wait_for_mount() {
  local i r
  for i in $(seq 1 1000); do
    r=0
    mounted "$1" || r=$?
    [ $r = 0 ] && return 0
    [ $r = 2 ] && return 1
    sleep 0.01
  done
  return 1
}
# random_file PATH SIZE
random_file() { head -c "$2" /dev/urandom > "$1"; }

board 60 "old board" > "$work/old.json"
board 600 "new board" > "$work/new.json"

case $case_name in
  in-place:*)
    expected_error="No space left on device (os error 28)"
    kind=${case_name#in-place:}
    dir=$disk/$kind
    target=$dir/app-data.json
    who=root
    mkdir "$dir"
    cp "$work/old.json" "$target"
    case $kind in
      hard-link) ln "$target" "$dir/second-name" ;;
      owner-not-kept)
        chown $nobody:$nobody "$dir"
        chmod 666 "$target"
        who=user
        ;;
      folder-without-create-rights)
        chown $nobody:$nobody "$target"
        who=user
        ;;
      bind-mount)
        mv "$target" "$disk/bind-source"
        touch "$target"
        mount --bind "$disk/bind-source" "$target"
        ;;
      *) fail "unknown kind" ;;
    esac
    owner=$(stat -c %u:%g "$target")
    inode=$(stat -c %i "$target")

    fill_disk
    expect_failure "$who" "$target" "$work/new.json"
    cmp -s "$target" "$work/old.json" || fail "the board changed on a full disk"
    no_leftovers "$dir"
    free_disk

    write "$who" "$target" "$work/new.json" || fail "$(cat "$work/error")"
    cmp -s "$target" "$work/new.json" || fail "the new board is not whole"
    [ "$(stat -c %i "$target")" = "$inode" ] || fail "the file was replaced"
    [ "$(stat -c %u:%g "$target")" = "$owner" ] || fail "the owner changed"
    [ "$kind" != hard-link ] || cmp -s "$dir/second-name" "$work/new.json" ||
      fail "the second name kept the old board"
    no_leftovers "$dir"
    echo "ok: $kind"
    ;;
  new-file)
    dir=$disk/board
    mkdir "$dir"
    chown $nobody:$nobody "$dir"
    backup=$dir/app-data.corrupt-20261216T025156.123Z.json
    fill_disk
    expected_error="No space left on device (os error 28)"
    expect_failure user "$backup" "$work/new.json" '{"createNew":true}'
    expect_failure user "$dir/app-data.json" "$work/new.json"
    [ -z "$(ls -A "$dir")" ] || fail "left on a full disk: $(ls -A "$dir")"
    free_disk
    write user "$backup" "$work/new.json" '{"createNew":true}' || fail "$(cat "$work/error")"
    cmp -s "$backup" "$work/new.json" || fail "the backup is not whole"
    expected_error="File exists (os error 17)"
    expect_failure user "$backup" "$work/old.json" '{"createNew":true}'
    cmp -s "$backup" "$work/new.json" || fail "createNew changed an existing file"
    no_leftovers "$dir"
    echo "ok: new files"
    ;;
  attributes)
    # tmpfs keeps user attributes from Linux 6.6 on; before, an ext4 image.
    keeps_attributes() {
      touch "$1/probe" && setfattr -n user.probe -v 1 "$1/probe" 2> /dev/null &&
        setfacl -m u:1:r "$1/probe" 2> /dev/null && rm "$1/probe"
    }
    if ! keeps_attributes "$disk"; then
      echo "tmpfs keeps no user attributes or ACLs on Linux $(uname -r): using an ext4 image"
      use_ext4
      keeps_attributes "$disk" || { echo "SKIP: ext4 here keeps no user attributes or ACLs"; exit 77; }
    fi
    dir=$disk/shared
    target=$dir/app-data.json
    mkdir "$dir"
    chown $nobody:$nobody "$dir"
    cp "$work/old.json" "$target"
    chown $nobody:$nobody "$target"
    chmod 600 "$target"
    # Shared with the user "daemon" (1); the owning group may read nothing,
    # though the mode's group bits now show the ACL's mask (rw).
    setfacl -m u:1:rw,g::---,o::--- "$target"
    setfattr -n user.note -v "shared with daemon" "$target"
    state() { getfacl -p "$target" && getfattr -d -m - -e hex --absolute-names "$target" && stat -c '%a %u:%g' "$target"; }
    state > "$work/before"
    inode=$(stat -c %i "$target")

    write user "$target" "$work/new.json" || fail "$(cat "$work/error")"

    cmp -s "$target" "$work/new.json" || fail "the new board is not whole"
    [ "$(stat -c %i "$target")" != "$inode" ] || fail "the board was written in place, not replaced"
    state > "$work/after"
    diff -u "$work/before" "$work/after" || fail "the ACL, the attributes or the mode changed"
    setpriv --reuid=1 --regid=1 --clear-groups -- cat "$target" | cmp -s - "$work/new.json" ||
      fail "the user the ACL names cannot read the board"
    if setpriv --reuid=2 --regid=$nobody --clear-groups -- cat "$target" > /dev/null 2>&1; then
      fail "a member of the owning group can read the board"
    fi
    no_leftovers "$dir"
    echo "ok: attributes"
    ;;
  reservation)
    # ext4 keeps the blocks that a reservation got before it ran out of room;
    # the failed write must give them back, or the board holds the disk's
    # last free space beyond its end.
    use_ext4
    target=$disk/app-data.json
    cp "$work/old.json" "$target"
    ln "$target" "$disk/second-name"
    # 32 KiB left: less than the new board needs, more than nothing.
    head -c 32768 /dev/zero > "$disk/room"
    fill_disk
    rm "$disk/room"
    sync
    blocks=$(stat -c %b "$target")
    expected_error="No space left on device (os error 28)"
    expect_failure root "$target" "$work/new.json"
    cmp -s "$target" "$work/old.json" || fail "the board changed on a full disk"
    [ "$(stat -c %b "$target")" = "$blocks" ] ||
      fail "the board holds $(stat -c %b "$target") blocks after the failed write, $blocks before"
    echo "ok: reservation"
    ;;
  copy-on-write:*)
    # Writing over a file's content takes new blocks on btrfs, and on xfs
    # where the blocks are shared with a reflinked copy. A failed write
    # must leave the board as it was, under both of its names.
    kind=${case_name#copy-on-write:}
    if [ "$kind" = btrfs ]; then use_image btrfs; else use_image xfs; fi
    old_size=$((1024 * 1024)) step=$((128 * 1024))
    # change room: the new size against the old, the room left free.
    n=0
    while read -r change room; do
      n=$((n + 1))
      dir=$disk/case-$n
      mkdir "$dir"
      target=$dir/app-data.json
      random_file "$work/old.bin" $old_size
      case $change in
        growing) new_size=$((old_size + step)) ;;
        same-size) new_size=$old_size ;;
        shrinking) new_size=$((old_size - step)) ;;
      esac
      random_file "$work/new.bin" "$new_size"
      cp "$work/old.bin" "$target"
      ln "$target" "$dir/second-name"
      if [ "$kind" = xfs-reflink ]; then
        # The board shares its second half with the copy: writing over it
        # in place would go in place over the first half, then run out.
        cp --reflink=always "$target" "$dir/kept-copy" || skip "xfs here makes no reflinked copies"
        head -c $((old_size / 2)) /dev/urandom | dd of="$dir/kept-copy" conv=notrunc status=none
        cp "$dir/kept-copy" "$work/copy.bin"
      fi
      sync
      avail=$(df --output=avail -B1 "$disk" | tail -1)
      rm -f "$disk/filler"
      [ "$avail" -le "$room" ] || fallocate -l $((avail - room)) "$disk/filler"
      sync
      if write root "$target" "$work/new.bin"; then
        outcome=written
        cmp -s "$target" "$work/new.bin" || fail "$change, $room free: done, and the board is not the new one"
      else
        outcome=failed
        grep -qF "No space left on device (os error 28)" "$work/error" ||
          fail "$change, $room free: $(cat "$work/error")"
        cmp -s "$target" "$work/old.bin" ||
          fail "$change, $room free: failed, and the board is not the old one: $(cmp "$target" "$work/old.bin" || true)"
      fi
      cmp -s "$dir/second-name" "$target" || fail "$change, $room free: the second name differs"
      [ "$kind" != xfs-reflink ] || cmp -s "$dir/kept-copy" "$work/copy.bin" ||
        fail "$change, $room free: the reflinked copy changed"
      no_leftovers "$dir"
      [ "$room" -lt $((64 * 1024 * 1024)) ] || [ $outcome = written ] ||
        fail "$change, $room free: failed with room enough"
      echo "ok: $kind, $change, $room bytes free: $outcome"
      rm -f "$disk/filler"
      rm -rf "$dir"
      sync
    done << 'TABLE'
growing 393216
same-size 393216
shrinking 393216
growing 67108864
same-size 67108864
shrinking 67108864
TABLE
    ;;
  flags:*)
    # chattr flags: no dump, synchronous writes, no access times, and on
    # btrfs no copy on write, which only an empty file takes.
    kind=${case_name#flags:}
    use_image "$kind"
    command -v chattr > /dev/null || skip "chattr is not installed"
    flags=+dSA
    [ "$kind" = btrfs ] && flags=+dSAC
    target=$disk/app-data.json
    touch "$target"
    chattr "$flags" "$target" || skip "$kind here takes no $flags"
    cp "$work/old.json" "$target"
    before=$(lsattr "$target" | cut -d' ' -f1)
    inode=$(stat -c %i "$target")
    write root "$target" "$work/new.json" || fail "$(cat "$work/error")"
    cmp -s "$target" "$work/new.json" || fail "the new board is not whole"
    [ "$(stat -c %i "$target")" != "$inode" ] || fail "the board was written in place, not replaced"
    after=$(lsattr "$target" | cut -d' ' -f1)
    [ "$after" = "$before" ] || fail "the flags were $before and are $after"
    no_leftovers "$disk"
    echo "ok: $kind keeps $before"
    ;;
  append-only-folder)
    # A folder that keeps every name put in it (chattr +a): a temporary
    # name given there could never be removed.
    use_ext4
    command -v chattr > /dev/null || skip "chattr is not installed"
    dir=$disk/board
    mkdir "$dir"
    target=$dir/app-data.json
    cp "$work/old.json" "$target"
    chattr +a "$dir"
    listing=$(ls -A "$dir")
    for bytes in "$work/new.json" "$work/old.json"; do
      write root "$target" "$bytes" || fail "$(cat "$work/error")"
      cmp -s "$target" "$bytes" || fail "the board is not the one saved"
      [ "$(ls -A "$dir")" = "$listing" ] || fail "the folder holds $(ls -A "$dir" | tr '\n' ' ')"
    done
    # A new file takes its name without a temporary one.
    write root "$dir/backup.json" "$work/new.json" '{"createNew":true}' || fail "$(cat "$work/error")"
    cmp -s "$dir/backup.json" "$work/new.json" || fail "the new file is not whole"
    [ "$(ls -A "$dir" | tr '\n' ' ')" = "app-data.json backup.json " ] ||
      fail "the folder holds $(ls -A "$dir" | tr '\n' ' ')"
    chattr -a "$dir"
    echo "ok: append-only folder"
    ;;
  fuse:links-refused)
    # Like FAT through FUSE: no links, no renames with flags. A new file
    # must not show under its name before it is whole: watched through a
    # slow write, and after a SIGKILL half way.
    use_fuse --fat --slow-write-ms 5 --hold "$work/hold"
    dir=$work/fuse
    size=1048588
    random_file "$work/big.bin" $size
    running() { [ -e "/proc/$1" ] && ! grep -q ') Z' "/proc/$1/stat" 2> /dev/null; }
    for options in '{"createNew":true}' '{}'; do
      target=$dir/app-data.corrupt-20261216T025156.123Z.json
      rm -f "$target"
      touch "$work/hold"
      rm -f "$work/hold.waiting"
      "$tool" "$target" "$options" < "$work/big.bin" 2> "$work/error" &
      writer=$!
      wait_for test -e "$work/hold.waiting" || fail "$options: the write never got past its first bytes"
      [ ! -e "$target" ] || fail "$options: the name shows $(stat -c %s "$target") bytes during the write"
      # A process killed inside a request of the FUSE file system ends
      # once the request is answered.
      kill -KILL "$writer"
      rm "$work/hold"
      wait "$writer" 2> /dev/null || true
      writer=
      [ ! -e "$target" ] || fail "$options: a SIGKILL left $(stat -c %s "$target") bytes under the name"

      "$tool" "$target" "$options" < "$work/big.bin" 2> "$work/error" &
      writer=$!
      while running "$writer"; do
        seen=$(stat -c %s "$target" 2> /dev/null || echo none)
        [ "$seen" = none ] || [ "$seen" = $size ] || fail "$options: the name shows $seen bytes during the write"
      done
      wait "$writer" || fail "$options: $(cat "$work/error")"
      writer=
      cmp -s "$target" "$work/big.bin" || fail "$options: the new file is not whole"
    done
    expected_error="File exists (os error 17)"
    expect_failure root "$target" "$work/old.json" '{"createNew":true}'
    cmp -s "$target" "$work/big.bin" || fail "createNew changed an existing file"
    echo "ok: links refused"
    ;;
  fuse:mode-not-needed)
    use_fuse --fat
    target=$work/fuse/app-data.json
    cp "$work/old.json" "$target"
    inode=$(stat -c %i "$target")
    write root "$target" "$work/new.json" || fail "$(cat "$work/error")"
    cmp -s "$target" "$work/new.json" || fail "the new board is not whole"
    [ "$(stat -c %i "$target")" != "$inode" ] ||
      fail "a chmod the mode did not need sent the write in place"
    no_leftovers "$work/backing"
    echo "ok: mode not needed"
    ;;
  fuse:narrowed-during-write)
    use_fuse --hold "$work/hold"
    target=$work/fuse/app-data.json
    random_file "$work/big.bin" 1048576
    state() { getfacl -p "$target" 2> /dev/null && stat -c '%a %u:%g' "$target"; }
    for narrowing in "chmod 600" "setfacl -x u:1"; do
      rm -f "$target"
      cp "$work/old.json" "$target"
      chmod 644 "$target"
      setfacl -m u:1:r "$target" || skip "the FUSE file system here keeps no ACLs"
      touch "$work/hold"
      rm -f "$work/hold.waiting"
      "$tool" "$target" < "$work/big.bin" 2> "$work/error" &
      writer=$!
      wait_for test -e "$work/hold.waiting" || fail "the write never got past its first bytes"
      $narrowing "$target"
      state > "$work/narrowed"
      rm "$work/hold"
      wait "$writer" || fail "$narrowing: $(cat "$work/error")"
      writer=
      cmp -s "$target" "$work/big.bin" || fail "$narrowing: the new board is not whole"
      state > "$work/after"
      diff -u "$work/narrowed" "$work/after" || fail "$narrowing during the write was undone"
      echo "ok: $narrowing during the write kept"
    done
    no_leftovers "$work/backing"
    ;;
  fuse:writes-in-flight)
    # Six writes in place of different lengths, all sent at once, on a
    # backing tmpfs, where flushes take no time.
    backing=$work/fast
    mkdir "$backing"
    mount -t tmpfs -o size=16m tessery-test "$backing"
    use_fuse --slow-write-ms 5
    target=$work/fuse/app-data.json
    contents=()
    for i in 1 2 3 4 5 6; do
      random_file "$work/content-$i.bin" $(((192 + 64 * i) * 1024))
      contents+=("$work/content-$i.bin")
    done
    random_file "$work/old.bin" $((128 * 1024))
    # The order in which the writes meet varies from round to round.
    for round in 1 2 3 4; do
      cp "$work/old.bin" "$target"
      ln -f "$target" "$work/fuse/second-name"
      "$tool" --together "$target" "${contents[@]}" 2> "$work/error" || fail "$(cat "$work/error")"
      whole=0
      for content in "${contents[@]}"; do
        if cmp -s "$backing/app-data.json" "$content"; then whole=$((whole + 1)); fi
      done
      [ $whole = 1 ] || fail "round $round: the board is none of the six contents ($(stat -c %s "$target") bytes)"
      cmp -s "$target" "$work/fuse/second-name" || fail "round $round: the second name differs"
    done
    echo "ok: six writes in flight"
    ;;
  *) fail "unknown case" ;;
esac
