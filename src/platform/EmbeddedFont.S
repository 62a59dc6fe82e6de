/* The built-in font's bytes, included at build time from Debian's fonts-dejavu-core. */
    .section .rodata
    .global brackenmoor_builtin_font
    .global brackenmoor_builtin_font_end
    .balign 16
brackenmoor_builtin_font:
    .incbin BUILTIN_FONT_PATH
brackenmoor_builtin_font_end:
    .byte 0
    .section .note.GNU-stack,"",@progbits
