" Indentation as cblparse --format lays scripts out: a block's statements one
" level deeper than its call, the rest of a statement broken after a line
" comment one level deeper for each bracket still open, a line that starts
" with a closing bracket at its opener's level. Lines inside a block comment
" or a string keep theirs: the formatter leaves them as written.
if exists('b:did_indent')
  finish
endif
let b:did_indent = 1
setlocal indentexpr=CblscriptIndent(v:lnum)
setlocal indentkeys=0{,0},0),0],!^F,o,O,e
setlocal nolisp nosmartindent nocindent autoindent
let b:undo_indent = 'setlocal indentexpr< indentkeys< lisp< smartindent< cindent< autoindent<'

if exists('*CblscriptIndent')
  finish
endif

" Brackets a line opens less those it closes, strings and comments left out;
" 'lead' is set to the number of closing brackets that start it.
function! s:Balance(text) abort
  let depth = 0
  let lead = 0
  let leading = 1
  let i = 0
  let n = strlen(a:text)
  while i < n
    let c = a:text[i]
    if c ==# '"'
      let i += 1
      while i < n && a:text[i] !=# '"'
        let i += a:text[i] ==# '\' ? 2 : 1
      endwhile
    elseif c ==# '/' && a:text[i + 1] ==# '/'
      break
    elseif c ==# '/' && a:text[i + 1] ==# '*'
      let close = stridx(a:text, '*/', i + 2)
      if close < 0
        break
      endif
      let i = close + 1
    elseif c =~# '[{(\[]'
      let depth += 1
    elseif c =~# '[})\]]'
      let depth -= 1
      if leading
        let lead += 1
      endif
    endif
    if c !~# '[})\] \t]'
      let leading = 0
    endif
    let i += 1
  endwhile
  return [depth, lead]
endfunction

" Whether line lnum begins inside a block comment or a string that an
" earlier line opened (by the syntax file's regions; a line that starts
" with a quote or a comment opens its own).
function! s:Inside(lnum) abort
  let text = getline(a:lnum)
  let col = match(text, '\S') + 1
  if col <= 0 || text =~# '^\s*\(/[/*]\|"\)'
    return 0
  endif
  let name = synIDattr(synID(a:lnum, col, 1), 'name')
  return name ==# 'cblComment' || name ==# 'cblString'
endfunction

function! CblscriptIndent(lnum) abort
  if s:Inside(a:lnum)
    return -1
  endif
  let prev = prevnonblank(a:lnum - 1)
  while prev > 0 && s:Inside(prev)
    let prev = prevnonblank(prev - 1)
  endwhile
  if prev == 0
    return 0
  endif
  let [depth, lead] = s:Balance(getline(prev))
  " The previous line stood one level out for its first closing bracket only.
  let level = depth + (lead > 0 ? 1 : 0)
  let [_, here] = s:Balance(getline(a:lnum))
  if here > 0
    let level -= 1
  endif
  return max([0, indent(prev) + level * shiftwidth()])
endfunction
