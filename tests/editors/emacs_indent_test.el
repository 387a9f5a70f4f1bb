;;; emacs_indent_test.el --- cblscript-mode re-indents the formatter's layout -*- lexical-binding: t -*-
;; emacs --batch -q -l emacs_indent_test.el, with CBL_EDITORS and CBL_INDENT_SAMPLE
;; set (tests/editors/CMakeLists.txt): every line of the sample, its
;; indentation taken away (but inside block comments, which keep theirs),
;; must come back as written from indent-region.

(load (expand-file-name "emacs/cblscript.el" (getenv "CBL_EDITORS")))

(let ((expected (with-temp-buffer
                  (insert-file-contents (getenv "CBL_INDENT_SAMPLE"))
                  (buffer-string)))
      (wrong 0))
  (with-temp-buffer
    (insert expected)
    (cblscript-mode)
    (goto-char (point-min))
    (while (not (eobp))
      (unless (nth 4 (syntax-ppss (line-beginning-position)))
        (delete-horizontal-space))
      (forward-line 1))
    (indent-region (point-min) (point-max))
    (let ((got (split-string (buffer-string) "\n"))
          (want (split-string expected "\n"))
          (line 1))
      (while want
        (unless (equal (car got) (car want))
          (setq wrong (1+ wrong))
          (message "emacs indent: line %d: got [%s] wanted [%s]" line (car got) (car want)))
        (setq got (cdr got) want (cdr want) line (1+ line)))
      (when (> wrong 0)
        (message "emacs indent: FAILED: %d lines indented otherwise" wrong)
        (kill-emacs 1))
      (message "emacs indent: %d lines as the formatter lays them" (1- line)))))
(kill-emacs 0)
