;;; eglot_test.el --- Emacs, eglot and cblparse-lsp: a hover, a diagnostic, formatting -*- lexical-binding: t -*-
;; emacs --batch -q -l eglot_test.el, with CBLPARSE_LSP, CBL_EDITORS and CBL_WORKSPACE set
;; (tests/editors/CMakeLists.txt); -q, not -Q: the site start-up makes Debian's
;; elpa-eglot loadable. Exit status 0 when all three round trips hold.

(require 'eglot)
(load (expand-file-name "emacs/cblscript.el" (getenv "CBL_EDITORS")))
(setq eglot-server-programs `((cblscript-mode ,(getenv "CBLPARSE_LSP") "--stdio")))
;; The project eglot finds is the enclosing git tree; names without a separator
;; such as "keys.ini" are looked up in the setting `root', the workspace here.
(setq-default eglot-workspace-configuration
              `((:cblparse . (:root ,(getenv "CBL_WORKSPACE")))))

(defun cbl-check (ok what)
  (unless ok
    (message "eglot: FAILED: %s" what)
    (kill-emacs 1)))

(defun cbl-wait (pred)
  "Process the server's messages until PRED holds, 15 s at most."
  (let ((tries 0))
    (while (and (not (funcall pred)) (< tries 150))
      (accept-process-output nil 0.1)
      (setq tries (1+ tries)))
    (funcall pred)))

(find-file (expand-file-name "game.ini" (getenv "CBL_WORKSPACE")))
(cbl-check (eq major-mode 'cblscript-mode) "game.ini opens in cblscript-mode")
(apply #'eglot (eglot--guess-contact))
(cbl-check (cbl-wait (lambda () (eglot-current-server))) "eglot connects")

;; Hover on the call of Window: eglot's own request, the server's answer.
(goto-char (point-min))
(search-forward "Window(")
(backward-char 4)
(let* ((hover (jsonrpc-request (eglot--current-server-or-lose) :textDocument/hover
                               (eglot--TextDocumentPositionParams)))
       (text (eglot--hover-info (plist-get hover :contents) (plist-get hover :range))))
  (message "eglot: hover on Window: %S" (substring-no-properties text))
  (cbl-check (string-match-p "window" text) "the hover names the keyword")
  (cbl-check (string-match-p "keys\\.ini" text) "the hover names keys.ini"))

;; The misspelt keyword, as flymake shows it.
(flymake-start)
(cbl-check (cbl-wait (lambda () (flymake-diagnostics))) "a diagnostic arrives")
(let ((d (car (flymake-diagnostics))))
  (message "eglot: diagnostic line %d: %s %s" (line-number-at-pos (flymake-diagnostic-beg d))
           (flymake-diagnostic-type d) (flymake-diagnostic-text d))
  (cbl-check (string-match-p "unknown keyword musik" (flymake-diagnostic-text d)) "the parser's message")
  (cbl-check (= 4 (line-number-at-pos (flymake-diagnostic-beg d))) "on the line of Musik"))

;; A badly laid out script of the same project, formatted through the server:
;; the buffer becomes what cblparse --format prints for the file.
(let ((layout (expand-file-name "layout.ini" (getenv "CBL_WORKSPACE"))))
  (find-file layout)
  (cblscript-mode)  ; only game.ini is a script by its name
  (unless (eglot-managed-p) (apply #'eglot (eglot--guess-contact)))
  (cbl-check (cbl-wait (lambda () (eglot-managed-p))) "eglot manages layout.ini")
  (let ((before (buffer-string))
        (expected (with-temp-buffer
                    (cbl-check (eq 0 (call-process (getenv "CBLPARSE") nil '(t nil) nil "--format" layout))
                               "cblparse --format runs")
                    (buffer-string))))
    (eglot-format-buffer)
    (cbl-check (cbl-wait (lambda () (not (equal (buffer-string) before)))) "the layout changed")
    (message "eglot: formatted:\n%s" (buffer-string))
    (cbl-check (equal (buffer-string) expected)
               (format "the buffer is cblparse --format's output, expected:\n%s" expected))))

(eglot-shutdown (eglot--current-server-or-lose))
(message "eglot: passed")
(kill-emacs 0)
