; A small MMC5 picture: the top of the screen shows a split (the left four
; columns from ExRAM through the split bank) beside tiles coloured by
; extended attributes; the line IRQ at line 120 turns the rest into fill
; mode, whose tiles come from CHR set B while the 8x16 sprites use set A.
;
; CHR: 16 banks of 4 KB; every tile t of bank b is solid colour
; ((b + t) mod 3) + 1, so a pixel tells the bank its tile came from.
; Zero page: $10 frames, $11 line IRQs, $14 the last $5204 the IRQ read.

IRQ_LINE = 120

.segment "HEADER"
    .byte "NES", $1A
    .byte 2                 ; 32 KB PRG
    .byte 8                 ; 64 KB CHR
    .byte $50, $08          ; mapper 5, NES 2.0
    .byte 0, 0
    .byte $07               ; 8 KB PRG-RAM
    .byte 0, 0, 0, 0, 0

.segment "CHR"
.repeat 16, bank
    .repeat 256, tile
        .res 8, (((bank + tile) .mod 3) + 1) & 1 * $FF
        .res 8, ((((bank + tile) .mod 3) + 1) >> 1) * $FF
    .endrepeat
.endrepeat

.segment "CODE"
reset:
    sei
    cld
    ldx #$FF
    txs
    lda #$40
    sta $4017               ; no APU frame IRQ
    lda #0
    sta $2000
    sta $2001
@vb1:
    bit $2002
    bpl @vb1
@vb2:
    bit $2002
    bpl @vb2

    lda #1
    sta $5101               ; CHR in 4 KB banks
    lda #0
    sta $5105               ; every quarter on CIRAM page 0
    sta $5201               ; split scroll
    lda #2
    sta $5104               ; ExRAM as plain RAM while it is filled
    sta $5106               ; fill tile
    lda #3
    sta $5107               ; fill attribute
    lda #0
    sta $5123               ; set A, $0000-$0FFF
    lda #13
    sta $5127               ; set A, $1000-$1FFF
    lda #11
    sta $512B               ; set B
    lda #3
    sta $5202               ; split bank
    lda #$84
    sta $5200               ; split on the left, four tiles
    lda #IRQ_LINE
    sta $5203
    lda #$80
    sta $5204

    ; ExRAM: columns 0-3 hold the split's tile 5, columns 4-15 the
    ; attribute $46 (palette 1, bank 6), columns 16-31 $89 (palette 2,
    ; bank 9); the split's attributes are all palette 3.
    lda #$00
    sta $00
    lda #$5C
    sta $01
    ldx #4
@page:
    ldy #0
@byte:
    tya
    and #31
    cmp #4
    bcs @not_split
    lda #5
    bne @store
@not_split:
    cmp #16
    bcs @right
    lda #$46
    bne @store
@right:
    lda #$89
@store:
    cpx #1
    bne @put
    cpy #$C0
    bcc @put
    lda #$FF
@put:
    sta ($00),y
    iny
    bne @byte
    inc $01
    dex
    bne @page

    ; Palettes.
    lda #$3F
    sta $2006
    lda #$00
    sta $2006
    ldx #0
@pal:
    lda palettes,x
    sta $2007
    inx
    cpx #32
    bne @pal

    ; Nametable: tile 7 everywhere, attributes 0.
    lda #$20
    sta $2006
    lda #$00
    sta $2006
    ldx #0
    ldy #4
    lda #7
@nt:
    cpy #1
    bne @tile
    cpx #$C0
    bcc @tile
    lda #0
@tile:
    sta $2007
    inx
    bne @nt
    dey
    bne @nt

    ; Sprites: two 8x16 sprites of tile pair 0/1 from the $1000 half.
    ldx #0
    lda #$FF
@hide:
    sta $0200,x
    inx
    bne @hide
    ldx #0
@spr:
    lda sprites,x
    sta $0200,x
    inx
    cpx #8
    bne @spr

    lda #1
    sta $5104               ; extended attributes
    lda #$A0
    sta $2000               ; NMI, 8x16 sprites
    lda #$1E
    sta $2001
    cli
@idle:
    jmp @idle

nmi:
    pha
    lda #2
    sta $4014
    lda #1
    sta $5104
    lda #0
    sta $5105
    sta $2005
    sta $2005
    lda #$A0
    sta $2000
    inc $10
    pla
    rti

irq:
    pha
    lda $5204
    sta $14
    lda #2
    sta $5104
    lda #3
    sta $5105               ; fill mode from here on
    inc $11
    pla
    rti

palettes:
    .byte $0F, $01, $02, $03, $0F, $11, $12, $13, $0F, $21, $22, $23, $0F, $31, $32, $33
    .byte $0F, $05, $06, $07, $0F, $15, $16, $17, $0F, $25, $26, $27, $0F, $35, $36, $37
sprites:
    .byte 40, 1, 0, 100
    .byte 150, 1, 0, 200

.segment "VECTORS"
    .word nmi, reset, irq
