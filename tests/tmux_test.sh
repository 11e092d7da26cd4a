#!/usr/bin/env bash
# Drives karvelin in a real terminal (a detached tmux session): each answer is typed only once its
# prompt is on screen, so a prompt that is not flushed before the program waits makes this fail.
# Usage: tmux_test.sh /path/to/karvelin
set -euo pipefail

binary=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
export LC_ALL=C.UTF-8

command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 1; }
command -v iconv >/dev/null || { echo "iconv is not installed" >&2; exit 1; }

work=$(mktemp -d /tmp/karvelin-tmux-XXXXXX)
socket="karvelin-test-$$-$RANDOM"
session="karvelin"
t() { tmux -u -L "$socket" -f /dev/null "$@"; }
cleanup() {
  t kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "---- pane ----" >&2
  t capture-pane -p -J -S - -t "$session" >&2 2>/dev/null || true
  exit 1
}

# A small novel of our own in GBK: three chapters of prose from the common characters.
mapfile -t rows <"$here/common-hanzi.txt"
{
  n=0
  for numeral in 一 二 三; do
    echo "第${numeral}章 ${rows[n]:0:3}"
    for k in 0 1 2; do
      row=${rows[(n + k) % ${#rows[@]}]}
      echo "　　${row:0:12}，${row:12:15}。${row:27:20}！"
    done
    n=$((n + 3))
  done
} >"$work/novel.utf8"
iconv -f UTF-8 -t GBK "$work/novel.utf8" >"$work/novel.txt"
rm "$work/novel.utf8"

# Waits until the pane shows `text` (fixed string), for at most 20 seconds.
wait_for() {
  local text=$1
  for _ in $(seq 200); do
    if t capture-pane -p -J -S - -t "$session" | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  fail "the pane never showed: $text"
}

# Types `answer` and Enter, once `prompt` is on screen.
answer() {
  local prompt=$1 answer=$2
  wait_for "$prompt"
  if [[ -n $answer ]]; then t send-keys -t "$session" -l -- "$answer"; fi
  t send-keys -t "$session" Enter
}

# One whole run in a fresh session: `typed` answers the path prompt, and the one part must come out
# as `base`_第1部分_..., in `base`_分割 next to the input, equal to the novel.
split_run() {
  local typed=$1 base=$2
  runs=$((runs + 1))
  session="karvelin-$runs"
  t new-session -d -s "$session" -x 200 -y 60 \
    "cd '$work' && '$binary'; echo \"KARVELIN_EXIT=\$?\"; sleep 600"

  answer "请输入TXT文件路径 (或拖拽文件到此处): " "$typed"
  answer "请输入每个文件的目标大小(MB，例如: 5): " "5"
  answer "是否开始分割？(y/n): " "y"
  answer "按回车键退出..." ""
  wait_for "KARVELIN_EXIT="

  local pane
  pane=$(t capture-pane -p -J -S - -t "$session")
  grep -qF "KARVELIN_EXIT=0" <<<"$pane" || fail "the program did not end with status 0"
  # The terminal echoes each answer right after its prompt, on the same line.
  for line in "请输入TXT文件路径 (或拖拽文件到此处): $typed" \
    "请输入每个文件的目标大小(MB，例如: 5): 5" \
    "是否开始分割？(y/n): y" \
    "分割完成！文件保存在: $work/${base}_分割"; do
    grep -qxF -- "$line" <<<"$pane" || fail "no line: $line"
  done

  local parts=("$work/${base}_分割"/*)
  [[ ${#parts[@]} -eq 1 ]] || fail "expected one part, found ${#parts[@]}"
  local name
  name=$(basename "${parts[0]}")
  [[ $name == "${base}_第1部分_第一章 ${rows[0]:0:3}_到_第三章 ${rows[6]:0:3}.txt" ]] ||
    fail "unexpected part name: $name"
  # No preface: the one part is the whole input, still in GBK.
  cmp -s "${parts[0]}" "$work/novel.txt" || fail "the part differs from the input"
  t kill-session -t "$session"
}

runs=0
split_run "$work/novel.txt" novel
# Dropped into a terminal that quotes it as one shell word followed by a blank, as VTE does; the
# single quote in the name is written '\''.
cp "$work/novel.txt" "$work/我的 小说's.txt"
split_run "'$work/我的 小说'\\''s.txt' " "我的 小说's"
echo "tmux session test passed"
