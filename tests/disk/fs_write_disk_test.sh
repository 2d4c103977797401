#!/usr/bin/env bash
# "plugin:fs|write_text_file" on file systems that users really have, set up
# by the test in a mount namespace of its own (nothing it mounts is seen
# outside): a full tmpfs, a board file that is a bind mount, a board with a
# second name, a board shared with an ACL and carrying a user attribute,
# and the ordinary user "nobody" where a case is about one.
#
# usage: fs_write_disk_test.sh CASE FS_WRITE_TOOL
#   in-place:KIND  a write that cannot replace the file, on a full disk and
#                  with room; KIND is hard-link, owner-not-kept,
#                  folder-without-create-rights or bind-mount
#   new-file    new files on a full disk
#   attributes  a replace keeps the ACL and the attributes
#   reservation a failed write in place on ext4 keeps no space it reserved
set -euo pipefail
case_name=$1 tool=$2

[ "$(id -u)" -eq 0 ] || { echo "SKIP: mounting and changing users need root"; exit 77; }
for command in unshare setpriv setfacl getfacl setfattr getfattr; do
  command -v "$command" > /dev/null || { echo "SKIP: $command is not installed"; exit 77; }
done
if [ -z "${TESSERY_DISK_NAMESPACE:-}" ]; then
  TESSERY_DISK_NAMESPACE=1 exec unshare --mount --propagation private "$0" "$@"
fi

work=$(mktemp -d /tmp/tessery-disk.XXXXXX)
disk=$work/disk
cleanup() {
  umount "$work/ext4" 2> /dev/null || true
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
# An ext4 image mounted as $disk, or a skip where none can be made.
use_ext4() {
  mkdir "$work/ext4"
  truncate -s 16m "$work/ext4.img"
  mkfs.ext4 -q "$work/ext4.img" && mount -o loop "$work/ext4.img" "$work/ext4" ||
    { echo "SKIP: no ext4 image can be mounted here"; exit 77; }
  disk=$work/ext4
}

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
  *) fail "unknown case" ;;
esac
