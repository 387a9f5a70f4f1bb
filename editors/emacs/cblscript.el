;;; cblscript.el --- the game's configuration scripts: a major mode, and cblparse-lsp through eglot

;; (load "/path/to/cblscript.el")  then  M-x eglot  in a script, or
;; (add-hook 'cblscript-mode-hook #'eglot-ensure)
;; Formatting through the server: M-x eglot-format-buffer; on save:
;; (add-hook 'cblscript-mode-hook
;;           (lambda () (add-hook 'before-save-hook #'eglot-format-buffer nil t)))
;; Scripts other than game.ini: (add-to-list 'auto-mode-alist '("/config/.*\\.ini\\'" . cblscript-mode))

(defvar cblscript-mode-syntax-table
  (let ((table (make-syntax-table)))
    ;; // and /* */ comments, as in C
    (modify-syntax-entry ?/ ". 124b" table)
    (modify-syntax-entry ?* ". 23" table)
    (modify-syntax-entry ?\n "> b" table)
    (modify-syntax-entry ?_ "w" table)
    (modify-syntax-entry ?% "'" table)
    table))

(defvar cblscript-font-lock-keywords
  '(("!\\(include\\(?:_if_int\\|_if_float\\)?\\)\\_>" 1 font-lock-preprocessor-face)
    ("!\\([A-Za-z0-9_]+\\)" 1 font-lock-function-name-face)
    ("\\$\\([A-Za-z0-9_]+\\)" 1 font-lock-constant-face)
    ("%[A-Za-z0-9_]+\\(?:\\.[A-Za-z0-9_]+\\)?" . font-lock-variable-name-face)
    ("^\\s-*\\([A-Za-z0-9_]+\\)\\s-*(" 1 font-lock-keyword-face)))

;; Indentation as cblparse --format lays scripts out: a block's statements one
;; level deeper than its call, the rest of a statement broken after a line
;; comment one level deeper for each bracket still open, a line that starts
;; with a closing bracket at its opener's level.
(defcustom cblscript-indent-offset 4
  "Blanks per level of indentation (cblparse --format --indent)."
  :type 'integer
  :safe #'integerp
  :group 'languages)

(defun cblscript-indent-line ()
  "Indent the current line by the brackets open at its start.
A line that starts inside a block comment or a string keeps its blanks,
as the formatter keeps them."
  (interactive)
  (let* ((state (save-excursion (syntax-ppss (line-beginning-position))))
         (offset (- (current-column) (current-indentation))))
    (unless (or (nth 3 state) (nth 4 state))
      (let ((depth (car state)))
        (save-excursion
          (back-to-indentation)
          (when (memq (char-after) '(?\) ?\] ?\}))
            (setq depth (1- depth))))
        (indent-line-to (* (max depth 0) cblscript-indent-offset))
        (when (> offset 0)
          (move-to-column (+ (current-indentation) offset)))))))

;;;###autoload
(define-derived-mode cblscript-mode prog-mode "CBL"
  "Major mode for the game's configuration scripts."
  (setq-local comment-start "// ")
  (setq-local comment-end "")
  (setq-local indent-line-function #'cblscript-indent-line)
  (setq-local indent-tabs-mode nil)
  (setq-local electric-indent-chars (append "{}()[]" electric-indent-chars))
  (setq-local font-lock-defaults '(cblscript-font-lock-keywords nil t)))

;;;###autoload
(add-to-list 'auto-mode-alist '("/game\\.ini\\'" . cblscript-mode))

(with-eval-after-load 'eglot
  (add-to-list 'eglot-server-programs '(cblscript-mode "cblparse-lsp" "--stdio")))

(provide 'cblscript)
;;; cblscript.el ends here
