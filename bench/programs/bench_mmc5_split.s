; Benchmark program: MMC5 (mapper 5) with a vertical split, extended
; attributes and the line IRQ every frame. Columns 20-31 are the split
; (tiles from ExRAM, CHR bank 7, scrolling down a line a frame through
; $5201); columns 0-19 take palette and 4 KB CHR bank, tile by tile, from
; ExRAM. The IRQ at line 112 gives the lower half a horizontal scroll that
; moves with the frame count and another CHR bank for the sprites, so the
; balls turn into bricks there.
;
; CHR: 8 banks of 4 KB; tile t of bank b is tile (t + b) mod 11 of the
; shared set, so a bank change shows as a different tile.

.include "common.inc"

    INES_HEADER 5, 4, 7, 0          ; MMC5, 32 KB CHR, 8 KB PRG RAM

OAM = $0200
EXRAM = $5C00
SPLIT_COLUMN = 20
IRQ_LINE = 112
SPRITE_BANK_TOP = 3                 ; the ball is tile 3 of bank 3
SPRITE_BANK_LOW = 4                 ; and bricks in bank 4
BALLS = 16

.segment "ZEROPAGE"
frame:      .res 1
split_y:    .res 1
irqs:       .res 1
phase:      .res 1
xpos:       .res 1
fill_count: .res 1
ptr:        .res 2
tmp:        .res 1

.segment "CHR"
.repeat 8, bank
    PATTERN_TABLE bank
.endrepeat

.segment "CODE"
reset:
    START_UP

    lda #3
    sta $5100                       ; PRG in 8 KB banks
    lda #$80
    sta $5114
    lda #$81
    sta $5115
    lda #$82
    sta $5116
    lda #1
    sta $5101                       ; CHR in 4 KB banks
    lda #2
    sta $5102
    lda #1
    sta $5103                       ; PRG RAM writable
    lda #2
    sta $5104                       ; ExRAM as plain RAM while it is filled
    lda #0
    sta $5105                       ; every nametable quarter on CIRAM page 0
    sta $5130
    lda #$C0 | SPLIT_COLUMN
    sta $5200                       ; split on the right, from column 20
    lda #0
    sta $5201
    lda #7
    sta $5202                       ; the split's CHR bank
    lda #0
    sta $512B                       ; set B, then set A (written last: 8x8 sprites)
    sta $5123
    lda #SPRITE_BANK_TOP
    sta $5127
    lda #IRQ_LINE
    sta $5203
    lda #$80
    sta $5204

    jsr fill_exram
    lda #1
    sta $5104                       ; extended attributes

    LOAD_PALETTE palettes
    PPU_AT $2000
    jsr fill_nametable

    ldx #0
    lda #$FF
:   sta OAM,x
    inx
    bne :-

    lda #$88
    sta PPUCTRL                     ; NMI on, 8x8 sprites at $1000
    lda #$1E
    sta PPUMASK
    cli

main:
    lda frame
:   cmp frame
    beq :-
    jsr move_balls
    jmp main

; ExRAM rows 0-29: columns 0-19 hold attributes (palette ((row / 4 +
; column / 4) mod 4), bank (row / 2) mod 8), columns 20-31 the split's tiles
; (framed squares and diamonds in a checkerboard, a row of balls every
; fifth row); rows 30-31 the split's attribute table.
fill_exram:
    lda #<EXRAM
    sta ptr
    lda #>EXRAM
    sta ptr + 1
    ldx #0
@row:
    ldy #0
@column:
    cpx #30
    bcs @split_attributes
    cpy #SPLIT_COLUMN
    bcs @split
    txa
    lsr a
    lsr a
    sta tmp
    tya
    lsr a
    lsr a
    clc
    adc tmp
    and #3                          ; to bits 7-6
    lsr a
    ror a
    ror a
    sta tmp
    txa
    lsr a
    and #7
    ora tmp
    jmp @store
@split:
    txa
    sec
@five:
    sbc #5
    bcs @five
    cmp #<(2 - 5)
    beq @ball_row
    sty tmp
    txa
    eor tmp
    and #1
    beq :+
    lda #3                          ; framed square in bank 7
    bne @store
:   lda #9                          ; diamond
    bne @store
@ball_row:
    lda #10                         ; ball
    bne @store
@split_attributes:
    lda #$E4
@store:
    sta (ptr),y
    iny
    cpy #32
    bne @column
    lda ptr
    clc
    adc #32
    sta ptr
    bcc :+
    inc ptr + 1
:   inx
    cpx #32
    bne @row
    rts

nmi:
    pha
    lda #0
    sta OAMADDR
    lda #>OAM
    sta OAMDMA
    lda split_y                     ; the split scrolls down a line a frame
    sta $5201
    sec
    sbc #1
    bcs :+
    lda #239
:   sta split_y
    bit PPUSTATUS
    lda #0
    sta PPUSCROLL
    sta PPUSCROLL
    lda #$88
    sta PPUCTRL
    lda #SPRITE_BANK_TOP
    sta $5127
    inc frame
    pla
    rti

irq:
    pha
    lda $5204                       ; acknowledge
    bit PPUSTATUS
    lda frame                       ; the lower half scrolls sideways
    sta PPUSCROLL
    lda #0
    sta PPUSCROLL
    lda #SPRITE_BANK_LOW
    sta $5127
    inc irqs
    pla
    rti

; The balls, over both halves.
    BALLS_ROUTINE 0, BALLS, 40, 3, 16, 8

    NAMETABLE_ROUTINE

row_kind:
    .repeat 30, r
    .byte r .mod 2
    .endrepeat
row_patterns:
    .repeat 32, i
    .byte i .mod 11
    .endrepeat
    .repeat 32, i
    .byte (i + 5) .mod 11
    .endrepeat
attributes:
    .res 64, 0

palettes:
    .byte $0F, $06, $16, $26, $0F, $0A, $1A, $2A, $0F, $02, $12, $22, $0F, $04, $14, $24
    .byte $0F, $16, $27, $30, $0F, $11, $21, $30, $0F, $19, $29, $30, $0F, $15, $25, $30

.segment "VECTORS"
    .word nmi, reset, irq
