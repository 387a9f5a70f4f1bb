-- cblscript.lua - the game's configuration scripts in Neovim 0.7 or later:
-- the file type, comments, highlighting (syntax/cblscript.vim beside this
-- file) and cblparse-lsp through the built-in client.
--
--   require('cblscript').setup({})      -- with this file on 'runtimepath'/lua/
--   dofile('/path/to/cblscript.lua').setup({
--     cmd = { 'cblparse-lsp', '--stdio' },      -- the default
--     patterns = { 'game.ini', '*/config/*.ini' },  -- default: game.ini only
--     settings = { variables = { { name = 'difficulty', type = 'int', value = 2 } } },
--   })
local M = {}

-- The folder of the nearest game.ini above the file, else the file's own.
local function root_of(file)
  local entry = vim.fn.findfile('game.ini', vim.fn.fnamemodify(file, ':p:h') .. ';')
  return vim.fn.fnamemodify(entry ~= '' and entry or file, ':p:h')
end

function M.setup(opts)
  opts = opts or {}
  local here = debug.getinfo(1, 'S').source:sub(2):match('(.*)/') or '.'
  vim.opt.runtimepath:append(here)
  local clients = {} -- one server per root, shared by its scripts
  vim.api.nvim_create_autocmd({ 'BufRead', 'BufNewFile' }, {
    pattern = opts.patterns or { 'game.ini' },
    callback = function(args) vim.bo[args.buf].filetype = 'cblscript' end,
  })
  vim.api.nvim_create_autocmd('FileType', {
    pattern = 'cblscript',
    callback = function(args)
      vim.bo[args.buf].commentstring = '// %s'
      vim.bo[args.buf].omnifunc = 'v:lua.vim.lsp.omnifunc' -- <C-x><C-o> completes
      local root = opts.root_dir or root_of(vim.api.nvim_buf_get_name(args.buf))
      if not clients[root] then
        clients[root] = vim.lsp.start_client({
          name = 'cblparse',
          cmd = opts.cmd or { 'cblparse-lsp', '--stdio' },
          root_dir = root,
          init_options = opts.settings,
          settings = { cblparse = opts.settings or {} },
        })
      end
      vim.lsp.buf_attach_client(args.buf, clients[root])
      vim.keymap.set('n', 'K', vim.lsp.buf.hover, { buffer = args.buf })
      vim.keymap.set('n', 'gd', vim.lsp.buf.definition, { buffer = args.buf })
    end,
  })
end

return M
