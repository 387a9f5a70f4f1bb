-- Headless Neovim re-indents tests/editors/indent.ini (the formatter's
-- layout) from unindented lines with editors/nvim's indent file, and must
-- give back every line. Lines inside a block comment keep their blanks, as
-- the formatter keeps them. Run by editors.nvim_indent.
local function fail(what)
  io.stderr:write('nvim indent: FAILED: ' .. what .. '\n')
  vim.cmd('cquit 1')
end

vim.opt.runtimepath:append(vim.env.CBL_EDITORS .. '/nvim')
vim.cmd('filetype plugin indent on')
vim.cmd('syntax on')
local expected = vim.fn.readfile(vim.env.CBL_INDENT_SAMPLE)

-- Which lines start inside a block comment (strings and line comments
-- stepped over), to leave their indentation alone.
local in_comment, keep = false, {}
for i, line in ipairs(expected) do
  keep[i] = in_comment
  local pos = 1
  while pos <= #line do
    if in_comment then
      local close = line:find('*/', pos, true)
      if not close then break end
      in_comment, pos = false, close + 2
    else
      local c = line:sub(pos, pos + 1)
      if c == '/*' then in_comment, pos = true, pos + 2
      elseif c == '//' then break
      elseif c:sub(1, 1) == '"' then
        pos = pos + 1
        while pos <= #line and line:sub(pos, pos) ~= '"' do
          pos = pos + (line:sub(pos, pos) == '\\' and 2 or 1)
        end
        pos = pos + 1
      else pos = pos + 1 end
    end
  end
end

vim.cmd('enew')
vim.bo.filetype = 'cblscript'
if vim.bo.indentexpr == '' then fail('no indentexpr for cblscript') end
if vim.bo.shiftwidth ~= 4 or not vim.bo.expandtab then fail('four blanks a level, no TABs') end
local flat = {}
for i, line in ipairs(expected) do flat[i] = keep[i] and line or (line:gsub('^%s+', '')) end
vim.api.nvim_buf_set_lines(0, 0, -1, false, flat)
vim.cmd('syntax sync fromstart')
vim.cmd('normal! gg=G')
local got = vim.api.nvim_buf_get_lines(0, 0, -1, false)
local wrong = 0
for i, line in ipairs(expected) do
  if got[i] ~= line then
    wrong = wrong + 1
    io.stdout:write(string.format('nvim indent: line %d: got [%s] wanted [%s]\n', i, got[i] or '', line))
  end
end
if wrong > 0 then fail(wrong .. ' lines indented otherwise') end
io.stdout:write(string.format('nvim indent: %d lines as the formatter lays them\n', #expected))
vim.cmd('qall!')
