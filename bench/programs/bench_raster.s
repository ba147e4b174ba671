; Benchmark program: a raster effect on every visible line (NROM). The NMI
; waits into the pre-render line and then runs a cycle-counted loop of 240
; passes, 341 cycles for every three lines. Each pass, for the line after
; the one it runs on: turns rendering off ($2001), points the PPU at $3F00
; ($2006 twice) and writes the backdrop colour ($2007), sets the line's
; scroll with $2006 / $2005 / $2005 / $2006 (the line's own Y, a wave for
; X), turns rendering back on, and writes the next level of a sample to
; the DMC's $4011 (no DMC fetches: their stolen cycles would move the
; passes along the line). That is ten register writes a line, some 2,400 a
; frame.
;
; Picture: diamonds and diagonals waving sideways over colour bars that
; move up the screen; the right third of each line, where rendering is off,
; is the bar colour alone.

.include "common.inc"

    INES_HEADER 0, 1, 0, 1          ; NROM, 8 KB CHR, vertical mirroring

MASK_ON = $0A                       ; background only
LINES = 240
; CPU cycles from the NMI handler's first instruction to the first pass:
; it starts a little into the pre-render line.
NMI_DELAY = 2282
WAIT = NMI_DELAY - 23               ; less the NMI handler's own instructions

.segment "ZEROPAGE"
frame:      .res 1
colour:     .res 1
fine:       .res 1
low:        .res 1
fill_count: .res 1

.segment "CHR"
    PATTERN_TABLE 0
    PATTERN_TABLE 0

; N cycles (N >= 2, not 1) of nothing that changes no register; the flags
; do change.
.macro PAD n
.if n .mod 2
    bit $00
    .repeat (n - 3) / 2
    nop
    .endrepeat
.else
    .repeat n / 2
    nop
    .endrepeat
.endif
.endmacro

; One pass: 94 cycles. X is the phase (frame + line), Y the line it sets up.
.macro LINE_PASS
    lda bars,x                      ; 27 cycles while the line before renders
    sta colour
    lda wave,x
    sta fine
    lsr a
    lsr a
    lsr a
    ora coarse_y_low,y
    sta low
    lda #0
    sta PPUMASK                     ; off
    lda #$3F
    sta PPUADDR
    lda #$00
    sta PPUADDR
    lda colour
    sta PPUDATA                     ; the backdrop
    lda #0
    sta PPUADDR                     ; nametable 0
    sty PPUSCROLL                   ; fine and coarse Y
    lda fine
    sta PPUSCROLL                   ; fine and coarse X
    lda low
    sta PPUADDR                     ; coarse X and Y into v
    lda #MASK_ON
    sta PPUMASK                     ; on
    lda pcm,x
    sta $4011
    inx
    iny
.endmacro

.segment "CODE"
; Tables first: the segment starts on a page, so no indexed read crosses one.
bars:                               ; hue bands of 8 lines, brighter inside
    .repeat 256, i
    .byte (((i & 7) >> 1) << 4) | (((i >> 3) .mod 12) + 1)
    .endrepeat
wave:                               ; X scroll, a triangle 0-32
    .repeat 256, i
    .byte .lobyte((i .mod 64) - 32 + 2 * (32 - (i .mod 64)) * ((i .mod 64) < 32))
    .endrepeat
pcm:                                ; a triangle of 32 lines
    .repeat 256, i
    .byte 4 * ((i .mod 32) - 16 + 2 * (16 - (i .mod 32)) * ((i .mod 32) < 16))
    .endrepeat
coarse_y_low:                       ; bits 3-5 of the line to bits 5-7
    .repeat 256, i
    .byte .lobyte((i & $38) << 2)
    .endrepeat

nmi:
    pha
    txa
    pha
    tya
    pha
    inc frame
    ldx #200                        ; 1001 cycles
:   dex
    bne :-
    .assert >* = >(* - 3), error, "a wait loop crosses a page"
    ldx #(WAIT - 1001 - 3) / 5       ; and the rest
:   dex
    bne :-
    .assert >* = >(* - 3), error, "a wait loop crosses a page"
    PAD WAIT - 1001 - 1 - 5 * ((WAIT - 1001 - 3) / 5)
    ldx frame
    ldy #0
@lines:                             ; three lines: 114 + 114 + 113 cycles
    LINE_PASS
    PAD 20
    LINE_PASS
    PAD 20
    LINE_PASS
    PAD 12
    cpy #LINES
    beq :+
    jmp @lines
:
    pla
    tay
    pla
    tax
    pla
irq:
    rti

reset:
    START_UP
    LOAD_PALETTE palettes
    PPU_AT $2000
    jsr fill_nametable
    jsr fill_nametable              ; $2400: the same, for the wave

    lda #$80
    sta PPUCTRL
    lda #MASK_ON
    sta PPUMASK
main:
    jmp main

    NAMETABLE_ROUTINE

row_kind:
    .repeat 30, r
    .byte r .mod 2
    .endrepeat
row_patterns:
    .repeat 32, i
    .byte .lobyte(T_DIAMOND * (i .mod 2 = 0) + T_DIAG * (i .mod 2 = 1))
    .endrepeat
    .repeat 32, i
    .byte .lobyte(T_DIAG * (i .mod 2 = 0) + T_DIAMOND * (i .mod 2 = 1))
    .endrepeat
attributes:
    .res 64, 0

palettes:
    .byte $0F, $0F, $30, $2D, $0F, $0F, $30, $2D, $0F, $0F, $30, $2D, $0F, $0F, $30, $2D
    .byte $0F, $0F, $30, $2D, $0F, $0F, $30, $2D, $0F, $0F, $30, $2D, $0F, $0F, $30, $2D

.segment "VECTORS"
    .word nmi, reset, irq
