;;; cblscript.el --- the game's configuration scripts: a major mode, and cblparse-lsp through eglot

;; (load "/path/to/cblscript.el")  then  M-x eglot  in a script, or
;; (add-hook 'cblscript-mode-hook #'eglot-ensure)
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

;;;###autoload
(define-derived-mode cblscript-mode prog-mode "CBL"
  "Major mode for the game's configuration scripts."
  (setq-local comment-start "// ")
  (setq-local comment-end "")
  (setq-local font-lock-defaults '(cblscript-font-lock-keywords nil t)))

;;;###autoload
(add-to-list 'auto-mode-alist '("/game\\.ini\\'" . cblscript-mode))

(with-eval-after-load 'eglot
  (add-to-list 'eglot-server-programs '(cblscript-mode "cblparse-lsp" "--stdio")))

(provide 'cblscript)
;;; cblscript.el ends here
