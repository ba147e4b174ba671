; Reads byte 4 of the board's serial EEPROM, then writes the page
; 4-5 with (byte + 1, byte), so each run leaves a count the next run reads
; back. The lines are driven through register 13 at $800D (bit 5 the
; clock, bit 7 the data line and the read enable); the data line is read
; at bit 4 of $6000. Assembled with SMALL=1 for the 128-byte chip of board
; 159 (word address and direction in the first byte), else for board 16's
; 256-byte chip (device byte $A0/$A1, then the word address).
; When done: $10 = the byte read, $11 = 1.

.ifndef SMALL
SMALL = 0
.endif

.segment "HEADER"
    .byte "NES", $1A
    .byte 1                 ; 16 KB PRG ROM
    .byte 0                 ; CHR RAM
.if SMALL
    .byte $F2               ; board 159 (low nibble $F), battery
    .byte $90
.else
    .byte $02               ; board 16, battery: 256-byte EEPROM
    .byte $10
.endif
    .byte 0, 0, 0, 0, 0, 0, 0, 0

CTRL    = $800D
WINDOW  = $6000
SCL     = $20
SDA     = $80
WORD    = 4

.segment "ZEROPAGE"
byte:   .res 1
count:  .res 1
value:  .res 1

.segment "CODE"
reset:
    sei
    cld
    ldx #$FF
    txs

    jsr address
.if SMALL
    lda #(WORD << 1) | 1    ; the small chip: word address and reading in one byte
.else
    jsr start               ; repeated start, then read
    lda #$A1
.endif
    jsr send
    jsr receive_last
    sta value
    jsr stop

    jsr address
.if SMALL
    lda #WORD << 1
    jsr send
.endif
    lda value
    clc
    adc #1
    jsr send
    lda value
    jsr send
    jsr stop

    lda value
    sta $10
    lda #1
    sta $11
done:
    jmp done

; A start, then on the big chip the device byte for writing and the word
; address (the small chip takes both in its first byte, sent by the caller).
address:
    jsr start
.if !SMALL
    lda #$A0
    jsr send
    lda #WORD
    jsr send
.endif
    rts

; Start: both lines high, then data falls while the clock is high.
start:
    lda #SDA
    sta CTRL
    lda #SCL | SDA
    sta CTRL
    lda #SCL
    sta CTRL
    lda #0
    sta CTRL
    rts

; Stop: data rises while the clock is high.
stop:
    lda #0
    sta CTRL
    lda #SCL
    sta CTRL
    lda #SCL | SDA
    sta CTRL
    rts

; Sends A, most significant bit first, then clocks the acknowledge.
send:
    sta byte
    ldx #8
@bit:
    lda #0
    asl byte
    bcc @low
    lda #SDA
@low:
    sta CTRL                ; data with the clock low
    ora #SCL
    sta CTRL                ; clock high
    and #SDA
    sta CTRL                ; clock low
    dex
    bne @bit
    lda #SDA                ; release the line for the acknowledge
    sta CTRL
    lda #SCL | SDA
    sta CTRL
    lda #SDA
    sta CTRL
    rts

; Reads a byte into A and answers without an acknowledge (the last byte).
receive_last:
    lda #0
    sta byte
    ldx #8
@bit:
    lda #SCL | SDA
    sta CTRL
    lda WINDOW
    and #$10                ; the data line
    cmp #$10                ; carry = the bit
    rol byte
    lda #SDA
    sta CTRL
    dex
    bne @bit
    lda #SDA                ; no acknowledge: data stays high
    sta CTRL
    lda #SCL | SDA
    sta CTRL
    lda #SDA
    sta CTRL
    lda byte
    rts

nmi:
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
