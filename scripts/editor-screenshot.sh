#!/usr/bin/env bash
# Takes docs/editor-diagnostic.png from a real session: Neovim in an xterm on
# an Xvfb screen, with editors/nvim/cblscript.lua and the dev build's
# cblparse-lsp, opens tests/editors/workspace/game.ini; once the server's
# diagnostic is shown, xdotool types 5G and K (hover on the Window call) and
# ImageMagick saves the xterm window.
# Usage: scripts/editor-screenshot.sh [OUT.png]   (after scripts/test-editors.sh;
#        CBLPARSE_LSP names another server than the dev build's)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/editor-diagnostic.png}
bash scripts/ensure-packages.sh editors
if [ -z "${CBLPARSE_LSP:-}" ]; then
    cmake --build --preset dev --target cblparse-lsp >/dev/null
    CBLPARSE_LSP=$PWD/build/dev/lsp/cblparse-lsp
fi

work=$(mktemp -d)
cleanup() {
    [ -n "${term_pid:-}" ] && kill "$term_pid" 2>/dev/null || true
    [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cp -r tests/editors/workspace "$work/ws"
cat >"$work/init.lua" <<LUA
vim.o.termguicolors = true
vim.o.number = true
vim.o.signcolumn = 'yes'
vim.cmd('syntax on')
dofile('$PWD/editors/nvim/cblscript.lua').setup({ cmd = { '$CBLPARSE_LSP', '--stdio' } })
vim.api.nvim_create_autocmd('DiagnosticChanged', { callback = function()
  if #vim.diagnostic.get(0) > 0 then vim.fn.writefile({}, '$work/diagnostic') end
end })
vim.lsp.handlers['textDocument/hover'] = vim.lsp.with(vim.lsp.handlers.hover, { border = 'rounded' })
vim.cmd('highlight NormalFloat guibg=#2d2d30 guifg=#d4d4d4')
vim.cmd('highlight FloatBorder guibg=#2d2d30 guifg=#808080')
vim.cmd('highlight SignColumn guibg=NONE')
-- The hover is a floating window: noted once it has been drawn.
local timer = vim.loop.new_timer()
timer:start(100, 100, vim.schedule_wrap(function()
  if #vim.api.nvim_list_wins() > 1 then
    timer:stop()
    vim.defer_fn(function() vim.fn.writefile({}, '$work/hover') end, 300)
  end
end))
LUA

display=:$((70 + RANDOM % 20))
Xvfb "$display" -screen 0 1024x600x24 -nolisten tcp &
x_pid=$!
sleep 1
export DISPLAY=$display
(cd "$work/ws" && exec xterm -geometry 84x16+0+0 -fa 'DejaVu Sans Mono' -fs 13 \
    -bg '#1e1e1e' -fg '#d4d4d4' -e nvim --clean -n -u "$work/init.lua" game.ini) &
term_pid=$!

wait_for() {
    for _ in $(seq 100); do [ -e "$1" ] && return 0; sleep 0.1; done
    echo "editor-screenshot: no $2 within 10 s" >&2
    exit 1
}
wait_for "$work/diagnostic" "diagnostic"
window=$(xdotool search --sync --class xterm | head -n 1)
xdotool mousemove --window "$window" 40 40
xdotool type --delay 100 5GK
wait_for "$work/hover" "hover window"
import -window "$window" "$out"
echo "wrote $out"
