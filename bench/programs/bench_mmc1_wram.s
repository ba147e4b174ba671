; Benchmark program: an MMC1 board (mapper 1) whose 8 KB of PRG RAM holds
; the program's working data. $6000-$60FF is the sprite page (the NMI copies it
; to OAM by DMA straight from there), $6100-$617F the balls' speeds,
; $6200-$71FF a field of bytes that every frame folds one page of into the
; next, and $7F00 the frame count the NMI raises. Between frames the main
; loop polls that count in RAM, two reads of $6000-$7FFF every 11 cycles:
; some 5,000 RAM reads a frame in all.
;
; Picture: a framed field of bricks and checkers, 32 balls bouncing over it.

.include "common.inc"

    INES_HEADER 1, 1, 7, 0          ; MMC1, 8 KB CHR, 8 KB PRG RAM

SPRITES  = 32
WRAM_OAM = $6000
WRAM_DX  = $6100
WRAM_DY  = $6140
FIELD    = $6200                    ; 16 pages
COUNT    = $7F00                    ; frames, raised by the NMI
SEEN     = $7F01                    ; the last count the main loop took

.segment "ZEROPAGE"
fill_count: .res 1
src:        .res 2
dst:        .res 2

.segment "CHR"
    PATTERN_TABLE 0
    PATTERN_TABLE 0

.segment "CODE"
reset:
    START_UP

    ; MMC1: vertical mirroring, 16 KB PRG with $C000 fixed, 8 KB CHR;
    ; CHR bank 0, PRG bank 0 with the RAM enabled.
    lda #$80
    sta $8000
    lda #$0E
    jsr mmc1_control
    lda #0
    jsr mmc1_chr0
    lda #0
    jsr mmc1_prg

    ; RAM: the sprite page and speeds from ROM, the field a ramp.
    ldx #0
:   lda sprite_init,x
    sta WRAM_OAM,x
    lda #$FF
    sta WRAM_OAM + SPRITES * 4,x    ; the other 32 sprites hidden
    inx
    cpx #SPRITES * 4
    bne :-
    ldx #0
:   lda speed_init,x
    sta WRAM_DX,x
    inx
    cpx #$80
    bne :-
    lda #<FIELD
    sta dst
    lda #>FIELD
    sta dst + 1
    ldx #16
    ldy #0
:   tya
    eor dst + 1
    sta (dst),y
    iny
    bne :-
    inc dst + 1
    dex
    bne :-
    lda #0
    sta COUNT
    sta SEEN

    LOAD_PALETTE palettes
    PPU_AT $2000
    jsr fill_nametable

    lda #$80
    sta PPUCTRL                     ; NMI on, both tables at $0000
    lda #$1E
    sta PPUMASK

main:
@poll:
    lda COUNT                       ; 11 cycles a pass, two RAM reads
    cmp SEEN
    beq @poll
    sta SEEN
    jsr move_balls
    jsr fold_field
    jmp main

; Each ball moves by its speeds: X wraps, Y bounces between 24 and 208.
move_balls:
    ldx #0
    ldy #0
@ball:
    lda WRAM_OAM + 3,x
    clc
    adc WRAM_DX,y
    sta WRAM_OAM + 3,x
    lda WRAM_OAM,x
    clc
    adc WRAM_DY,y
    cmp #24
    bcc @bounce
    cmp #208
    bcc @store
@bounce:
    lda WRAM_DY,y
    eor #$FF
    clc
    adc #1
    sta WRAM_DY,y
    lda WRAM_OAM,x
@store:
    sta WRAM_OAM,x
    inx
    inx
    inx
    inx
    iny
    cpy #SPRITES
    bne @ball
    rts

; Page (count mod 16) of the field is added into the next page.
fold_field:
    lda COUNT
    and #15
    clc
    adc #>FIELD
    sta src + 1
    adc #1
    cmp #>FIELD + 16
    bcc :+
    lda #>FIELD
:   sta dst + 1
    lda #0
    sta src
    sta dst
    tay
    clc
@byte:
    lda (src),y
    adc (dst),y
    sta (dst),y
    iny
    bne @byte
    rts

; The MMC1's serial port: five writes, low bit first.
mmc1_control:
    ldx #$80
    bne mmc1_serial
mmc1_chr0:
    ldx #$A0
    bne mmc1_serial
mmc1_prg:
    ldx #$E0
mmc1_serial:
    stx dst + 1
    ldx #0
    stx dst
    ldy #0
    ldx #5
:   sta (dst),y
    lsr a
    dex
    bne :-
    rts

nmi:
    pha
    lda #0
    sta OAMADDR
    lda #>WRAM_OAM
    sta OAMDMA                      ; sprites straight from the RAM
    lda #0
    sta PPUSCROLL
    sta PPUSCROLL
    lda #$80
    sta PPUCTRL
    inc COUNT
    pla
irq:
    rti

    NAMETABLE_ROUTINE

row_kind:
    .byte 0
    .byte 1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1, 1, 3, 3, 3, 3
    .byte 1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1, 1
    .byte 0
row_patterns:
    .res 32, T_FRAME
    .byte T_FRAME
    .res 30, T_BRICKS
    .byte T_FRAME
    .byte T_FRAME
    .repeat 15
    .byte T_CHECKER, T_BLANK
    .endrepeat
    .byte T_FRAME
    .byte T_FRAME
    .repeat 15
    .byte T_DIAMOND, T_STRIPES
    .endrepeat
    .byte T_FRAME
attributes:
    .res 8, $00
    .res 8, $55
    .res 8, $AA
    .res 8, $FF
    .res 8, $AA
    .res 8, $55
    .res 8, $00
    .res 8, $00

; 32 balls: Y spread over the field, X 8 apart, tile, palette by index.
sprite_init:
    .repeat SPRITES, i
    .byte 24 + (i * 37) .mod 184, T_BALL, i .mod 4, i * 8
    .endrepeat
; Speeds: X -2..2 (never 0), Y -3..3 (never 0).
speed_init:
    .repeat 64, i
    .byte .lobyte((i .mod 4) - 2 + ((i .mod 4) >= 2))
    .endrepeat
    .repeat 64, i
    .byte .lobyte((i .mod 6) - 3 + ((i .mod 6) >= 3))
    .endrepeat

palettes:
    .byte $0F, $07, $17, $27, $0F, $0A, $1A, $2A, $0F, $02, $12, $22, $0F, $04, $14, $24
    .byte $0F, $16, $27, $30, $0F, $11, $21, $30, $0F, $19, $29, $30, $0F, $15, $25, $30

.segment "VECTORS"
    .word nmi, reset, irq
