; A small NROM program for the window tests. It scrolls a tiled background
; by one pixel a frame, plays a steady tone, reads controller 1 in every
; NMI and keeps in battery RAM:
;   $6000  the buttons read this frame (A in bit 7 .. Right in bit 0)
;   $6001  every button seen so far, ORed
;   $6002  frames counted by the NMI, low and high byte
;   $6010  frames in which each button read pressed, A at $6010 .. Right at
;          $6017 (8 bits each, wrapping)
; The backdrop is red ($16) while A is held, blue ($12) while B is held
; without A, and black ($0F) otherwise.

.segment "HEADER"
    .byte "NES", $1A
    .byte 1                 ; 16 KB PRG ROM
    .byte 1                 ; 8 KB CHR ROM
    .byte $03               ; vertical mirroring, battery
    .byte $00               ; mapper 0
    .byte 1                 ; 8 KB PRG RAM
    .byte 0, 0, 0, 0, 0, 0, 0

.segment "ZEROPAGE"
frame_lo:   .res 1
frame_hi:   .res 1
buttons:    .res 1
col:        .res 1
row:        .res 1

PPUCTRL   = $2000
PPUMASK   = $2001
PPUSTATUS = $2002
PPUSCROLL = $2005
PPUADDR   = $2006
PPUDATA   = $2007
PAD1      = $4016

.segment "CODE"
reset:
    sei
    cld
    ldx #$FF
    txs
    lda #0
    sta PPUCTRL
    sta PPUMASK
    sta frame_lo
    sta frame_hi
    sta $6001
    ldx #7
@clear_counts:
    sta $6010, x
    dex
    bpl @clear_counts
    bit PPUSTATUS
@vblank1:
    bit PPUSTATUS
    bpl @vblank1
@vblank2:
    bit PPUSTATUS
    bpl @vblank2

    ; palette
    lda #$3F
    sta PPUADDR
    lda #$00
    sta PPUADDR
    ldx #0
@palette:
    lda palette, x
    sta PPUDATA
    inx
    cpx #32
    bne @palette

    ; both nametables: four blank rows, then tiles 1-4 by (col/2 + row/2)
    lda #$20
    sta PPUADDR
    lda #$00
    sta PPUADDR
    jsr fill_nametable
    jsr fill_nametable

    ; a steady square wave
    lda #$01
    sta $4015
    lda #$BF
    sta $4000
    lda #$FD
    sta $4002
    lda #$08
    sta $4003

    lda #$80
    sta PPUCTRL
    lda #$0A
    sta PPUMASK
forever:
    jmp forever

; Writes 960 tiles and 64 attribute bytes at the current PPU address.
fill_nametable:
    lda #0
    sta row
@row:
    lda #0
    sta col
@tile:
    lda row
    cmp #4
    bcc @blank
    lsr a
    sta $00FF
    lda col
    lsr a
    clc
    adc $00FF
    and #3
    clc
    adc #1
    bne @put
@blank:
    lda #0
@put:
    sta PPUDATA
    inc col
    lda col
    cmp #32
    bne @tile
    inc row
    lda row
    cmp #30
    bne @row
    ldx #64
@attr:
    txa
    and #3
    tay
    lda attributes, y
    sta PPUDATA
    dex
    bne @attr
    rts

nmi:
    pha
    txa
    pha
    inc frame_lo
    bne @counted
    inc frame_hi
@counted:
    lda #1
    sta PAD1
    lda #0
    sta PAD1
    ldx #8
@read:
    lda PAD1
    lsr a
    rol buttons
    dex
    bne @read

    lda buttons
    sta $6000
    ora $6001
    sta $6001
    lda frame_lo
    sta $6002
    lda frame_hi
    sta $6003

    lda buttons
    sta $00FE
    ldx #0
@count:
    asl $00FE
    bcc @not_pressed
    inc $6010, x
@not_pressed:
    inx
    cpx #8
    bne @count

    lda #$3F
    sta PPUADDR
    lda #$00
    sta PPUADDR
    lda buttons
    bmi @red
    and #$40
    bne @blue
    lda #$0F
    bne @backdrop
@red:
    lda #$16
    bne @backdrop
@blue:
    lda #$12
@backdrop:
    sta PPUDATA

    lda #0
    sta PPUADDR
    sta PPUADDR
    lda frame_lo
    sta PPUSCROLL
    lda #0
    sta PPUSCROLL
    lda #$80
    sta PPUCTRL
    pla
    tax
    pla
irq:
    rti

palette:
    .byte $0F, $30, $27, $1A,  $0F, $21, $14, $38,  $0F, $2A, $05, $3C,  $0F, $11, $36, $00
    .byte $0F, $30, $27, $1A,  $0F, $21, $14, $38,  $0F, $2A, $05, $3C,  $0F, $11, $36, $00
attributes:
    .byte $00, $E4, $1B, $FF

.segment "VECTORS"
    .word nmi, reset, irq

; Tile 0 blank; 1 solid colour 1; 2 checker of colours 2 and 3; 3 stripes
; of colours 1 and 3; 4 a diagonal of colour 2 on colour 1.
.segment "CHARS"
    .res 16, $00
    .byte $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF,  $00, $00, $00, $00, $00, $00, $00, $00
    .byte $55, $AA, $55, $AA, $55, $AA, $55, $AA,  $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF
    .byte $FF, $00, $FF, $00, $FF, $00, $FF, $00,  $FF, $00, $FF, $00, $FF, $00, $FF, $00
    .byte $7F, $BF, $DF, $EF, $F7, $FB, $FD, $FE,  $80, $40, $20, $10, $08, $04, $02, $01
