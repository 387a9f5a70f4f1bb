" Vim syntax for the game's configuration scripts (editors/nvim/cblscript.lua
" puts this folder on 'runtimepath'); the TextMate grammar in editors/vscode
" is the full one.
if exists('b:current_syntax')
  finish
endif
syntax case ignore
syntax match cblCall /\<\w\+\ze\s*(/
syntax match cblDeclaration /!\s*\w\+/
syntax match cblInclude /!include\(_if_int\|_if_float\)\?\>/
syntax match cblConstantDef /\$\s*\w\+/
syntax match cblVariable /%\w\+\(\.\w\+\)\?/
syntax match cblNumber /-\?\<\d\+\(\.\d*\)\?\>/
syntax region cblString start=/"/ skip=/\\./ end=/"/ contains=cblEscape
syntax match cblEscape /\\./ contained
syntax match cblComment /\/\/.*$/
syntax region cblComment start=/\/\*/ end=/\*\//
highlight default link cblCall Function
highlight default link cblDeclaration Type
highlight default link cblInclude PreProc
highlight default link cblConstantDef Constant
highlight default link cblVariable Identifier
highlight default link cblNumber Number
highlight default link cblString String
highlight default link cblEscape SpecialChar
highlight default link cblComment Comment
let b:current_syntax = 'cblscript'
