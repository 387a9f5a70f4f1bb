-- Headless Neovim, its built-in client and cblparse-lsp: the diagnostic of a
-- misspelt keyword, the fix clearing it, the hover on a call and a jump to a
-- definition in an included file, a rename across both files, and formatting
-- through the server against cblparse --format. Run by editors.nvim
-- (tests/editors/CMakeLists.txt).
local out = function(text) io.stdout:write('nvim: ' .. text .. '\n') end
local function check(ok, what)
  if not ok then
    io.stderr:write('nvim: FAILED: ' .. what .. '\n')
    vim.cmd('cquit 1')
  end
end

dofile(vim.env.CBL_EDITORS .. '/nvim/cblscript.lua').setup({
  cmd = { vim.env.CBLPARSE_LSP, '--stdio' },
  patterns = { '*.ini' },
})
vim.cmd('edit ' .. vim.env.CBL_WORKSPACE .. '/game.ini')
local buf = vim.api.nvim_get_current_buf()
check(vim.bo[buf].filetype == 'cblscript', 'game.ini has the file type cblscript')

check(vim.wait(15000, function() return #vim.diagnostic.get(buf) > 0 end, 20), 'a diagnostic arrives')
local d = vim.diagnostic.get(buf)[1]
out(string.format('diagnostic %d:%d-%d:%d severity %d source %s: %s',
  d.lnum, d.col, d.end_lnum, d.end_col, d.severity, d.source, d.message))
check(d.message == 'unknown keyword musik', 'the parser\'s message')
check(d.lnum == 3 and d.col == 0 and d.end_lnum == 3 and d.end_col == 5, 'the range of Musik')
check(d.severity == vim.diagnostic.severity.ERROR and d.source == 'cblparse', 'an error from cblparse')

-- The edit goes to the server unsaved; the empty list clears the mark.
vim.api.nvim_buf_set_lines(buf, 3, 4, false, { 'Music(0.5)' })
check(vim.wait(15000, function() return #vim.diagnostic.get(buf) == 0 end, 20), 'the fix clears it')
out('after the fix: no diagnostic')
vim.api.nvim_buf_set_lines(buf, 3, 4, false, { 'Musik(0.5)' })
check(vim.wait(15000, function() return #vim.diagnostic.get(buf) > 0 end, 20), 'the error is back')

-- K on Window, called after the error: the declaration in a floating window.
vim.api.nvim_win_set_cursor(0, { 5, 2 })
vim.lsp.buf.hover()
check(vim.wait(15000, function() return #vim.api.nvim_list_wins() > 1 end, 20), 'the hover opens')
local float = vim.api.nvim_list_wins()[2]
local shown = table.concat(vim.api.nvim_buf_get_lines(vim.api.nvim_win_get_buf(float), 0, -1, false), ' | ')
out('hover on Window: ' .. shown)
check(shown:find('!Window(s title, i width, i height)', 1, true) and shown:find('keys.ini', 1, true),
  'the hover shows the declaration and its file')
vim.api.nvim_win_close(float, true)

-- gd on Window lands on its declaration in keys.ini.
vim.lsp.buf.definition()
check(vim.wait(15000, function() return vim.api.nvim_buf_get_name(0):match('/keys%.ini$') end, 20),
  'the definition opens keys.ini')
local pos = vim.api.nvim_win_get_cursor(0)
out(string.format('definition of Window: %s line %d column %d', vim.fn.expand('%:t'), pos[1], pos[2]))
check(pos[1] == 2, 'the cursor is on the !Window line')

-- Rename Window from its call in game.ini: the declaration in keys.ini (open
-- since the jump) and the call change, in both buffers.
local keys = vim.api.nvim_get_current_buf()
vim.api.nvim_set_current_buf(buf)
vim.api.nvim_win_set_cursor(0, { 5, 2 })
vim.lsp.buf.rename('Frame')
local function line_of(b, n) return vim.api.nvim_buf_get_lines(b, n - 1, n, false)[1] end
check(vim.wait(15000, function()
  return line_of(buf, 5) == 'Frame(title, 1280, 720)' and line_of(keys, 2) == '!Frame(s title, i width, i height)'
end, 20), 'the rename reaches game.ini and keys.ini: ' .. line_of(buf, 5) .. ' / ' .. line_of(keys, 2))
check(line_of(keys, 3) == '!Music(f volume)' and line_of(buf, 4) == 'Musik(0.5)', 'nothing else renamed')
out('rename: ' .. line_of(buf, 5) .. ' / ' .. line_of(keys, 2))

-- Format a badly laid out script through the server: the buffer becomes what
-- cblparse --format prints for the file.
local layout = vim.env.CBL_WORKSPACE .. '/layout.ini'
vim.cmd('edit ' .. layout)
local lbuf = vim.api.nvim_get_current_buf()
check(vim.wait(15000, function() return #vim.lsp.buf_get_clients(lbuf) > 0 end, 20), 'the client attaches to layout.ini')
if vim.lsp.buf.format then
  vim.lsp.buf.format({ timeout_ms = 10000 })
else
  vim.lsp.buf.formatting_sync(nil, 10000) -- Neovim 0.7
end
local expected = vim.fn.systemlist({ vim.env.CBLPARSE, '--format', layout })
check(vim.v.shell_error == 0, 'cblparse --format runs')
local got = vim.api.nvim_buf_get_lines(lbuf, 0, -1, false)
check(table.concat(got, '\n') ~= table.concat(vim.fn.readfile(layout), '\n'), 'the layout changed')
check(vim.deep_equal(got, expected), 'the buffer is cblparse --format\'s output:\n' .. table.concat(got, '\n')
  .. '\n-- expected --\n' .. table.concat(expected, '\n'))
out('format: ' .. #got .. ' lines as cblparse --format lays them out')
out('passed')
vim.cmd('qall!')
