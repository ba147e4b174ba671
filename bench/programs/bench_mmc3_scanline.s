; Benchmark program: MMC3 (mapper 4) line timing in the manner of the
; scanline-timing tests. The line counter raises an IRQ every 8 lines
; (sprites at $1000, background at $0000). Each IRQ shifts the picture
; sideways; the 12th turns rendering off in the middle of its line, rewrites
; sprites 8-15 through $2003/$2004, points the PPU back at the picture and
; turns rendering on again a few lines later; the 26th turns rendering off
; with more OAM writes and leaves it off until the NMI turns it on in the
; vertical blank. So every frame leaves an OAM corruption armed from the
; middle of a line, once for a few lines and once until the next frame.
;
; Picture: bands of tiles shifted in steps of 8 lines, a dark band where
; rendering is off, eight squares below it and balls above, a dark bottom.

.include "common.inc"

    INES_HEADER 4, 1, 0, 0          ; MMC3, 8 KB CHR, no PRG RAM

OAM = $0200
BALLS = 8
GAP_IRQ = 12                        ; the IRQ that turns rendering off for a while
TAIL_IRQ = 26                       ; the IRQ that leaves it off

.segment "ZEROPAGE"
frame:      .res 1
seen:       .res 1
irqs:       .res 1
phase:      .res 1
xpos:       .res 1
fill_count: .res 1

.segment "CHR"
    PATTERN_TABLE 0
    PATTERN_TABLE 0

.segment "CODE"
reset:
    START_UP

    ; PRG: banks 0 and 1 at $8000 and $A000 (the last two are fixed);
    ; CHR: 2 KB banks at $0000, 1 KB banks at $1000; vertical mirroring.
    ldx #0
:   stx $8000
    lda mmc3_banks,x
    sta $8001
    inx
    cpx #8
    bne :-
    lda #0
    sta $A000
    sta $E000                       ; IRQ off until the first NMI

    ldx #0
    lda #$FF
:   sta OAM,x
    inx
    bne :-

    LOAD_PALETTE palettes
    PPU_AT $2000
    jsr fill_nametable

    lda #$88
    sta PPUCTRL                     ; NMI on, sprites at $1000
    lda #$1E
    sta PPUMASK
    cli

main:
    lda frame
:   cmp frame
    beq :-
    jsr move_balls
    jmp main

nmi:
    pha
    lda #0
    sta OAMADDR
    lda #>OAM
    sta OAMDMA
    bit PPUSTATUS
    lda #0
    sta PPUSCROLL
    sta PPUSCROLL
    lda #$88
    sta PPUCTRL
    lda #$1E
    sta PPUMASK                     ; on again after the dark bottom
    lda #7
    sta $C000                       ; an IRQ every 8 lines
    sta $C001
    sta $E001
    lda #0
    sta irqs
    inc frame
    pla
    rti

irq:
    pha
    txa
    pha
    sta $E000                       ; acknowledge
    sta $E001
    inc irqs
    ldx irqs
    cpx #GAP_IRQ
    beq @gap
    cpx #TAIL_IRQ
    beq @tail
    bit PPUSTATUS                   ; shift the next band sideways
    lda shifts,x
    sta PPUSCROLL
    lda #0
    sta PPUSCROLL
    jmp @done
@gap:
    lda #0
    sta PPUMASK                     ; off in the middle of the line
    lda #8 * 4
    sta OAMADDR
    ldx #0
:   lda squares,x                   ; sprites 8-15 become the squares
    sta OAMDATA
    inx
    cpx #32
    bne :-
    bit PPUSTATUS
    lda #>($2000 + 13 * 32)         ; resume at tile row 13
    sta PPUADDR
    lda #<($2000 + 13 * 32)
    sta PPUADDR
    lda #$1E
    sta PPUMASK
    jmp @done
@tail:
    lda #0
    sta PPUMASK                     ; off until the NMI
    lda #0
    sta OAMADDR
    ldx #0
:   txa
    sta OAMDATA
    inx
    cpx #16
    bne :-
@done:
    pla
    tax
    pla
    rti

; Balls 0-7 bounce above the gap.
    BALLS_ROUTINE 0, BALLS, 24, T_BALL, 32, 16

    NAMETABLE_ROUTINE

mmc3_banks:
    .byte 0, 2, 4, 5, 6, 7, 0, 1
; Fine and coarse X of the band after each IRQ: a zig-zag.
shifts:
    .byte 0, 0, 4, 8, 12, 16, 12, 8, 4, 0, 4, 8, 12, 16, 12, 8, 4, 0, 4, 8, 12, 16, 12, 8, 4, 0, 0, 0, 0, 0, 0, 0
; Sprites 8-15 after the gap: a row of framed squares.
squares:
    .repeat 8, i
    .byte 160, T_FRAME, 3, 40 + i * 24
    .endrepeat

row_kind:
    .repeat 30, r
    .byte (r / 2) .mod 4
    .endrepeat
row_patterns:
    .repeat 32, i
    .byte .lobyte(T_BRICKS * (i .mod 2 = 0) + T_CHECKER * (i .mod 2 = 1))
    .endrepeat
    .repeat 32, i
    .byte .lobyte(T_DIAMOND * (i .mod 4 < 2) + T_STRIPES * (i .mod 4 >= 2))
    .endrepeat
    .res 32, T_DIAG
    .repeat 32, i
    .byte .lobyte(T_FRAME * (i .mod 3 = 0) + T_SOLID2 * (i .mod 3 = 1) + T_BLANK * (i .mod 3 = 2))
    .endrepeat
attributes:
    .repeat 8, r
    .res 8, .lobyte($55 * (r .mod 4))
    .endrepeat

palettes:
    .byte $0F, $06, $16, $26, $0F, $09, $19, $29, $0F, $01, $11, $21, $0F, $03, $13, $23
    .byte $0F, $16, $27, $30, $0F, $11, $21, $30, $0F, $19, $29, $30, $0F, $28, $38, $30

.segment "VECTORS"
    .word nmi, reset, irq
