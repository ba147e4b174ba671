; Board 157 (Datach): turns the read window on, waits for the first light
; bar module of a scan, then samples bit 3 of $6000 every 14 CPU cycles
; into $0300-$03FF, 256 samples, and sets $02FF to 1.

.segment "HEADER"
    .byte "NES", $1A
    .byte 1                 ; 16 KB PRG ROM
    .byte 0                 ; CHR RAM
    .byte $D2               ; board 157 (low nibble $D), battery: 128-byte EEPROM
    .byte $90
    .byte 0, 0, 0, 0, 0, 0, 0, 0

.segment "CODE"
reset:
    sei
    cld
    ldx #$FF
    txs
    lda #$80                ; read enable
    sta $800D
    ldx #0
wait:
    lda $6000
    and #$08
    beq wait
; 14 cycles a sample: 4 + 5 + 2 + 3.
sample:
    lda $6000
    sta $0300,x
    inx
    bne sample
    lda #1
    sta $02FF
done:
    jmp done

nmi:
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
