; The tests' disk program. Side A holds the code at $6000, a one-byte
; configuration at $0500 and a 16-byte save file; side B holds the code at
; $7000. RAM markers at $0400 tell the test how far it got.
;
; Configuration bits: 0 load side B (a second disk-ID check), 1 rewrite the
; save file on side A first.

.include "standin.inc"

config       = $0500
marker_a     = $0400   ; $A1: side A's program runs
write_result = $0401   ; $A2 written, $E0 + error code
marker_b     = $0403   ; $B1: side B's code runs
retries      = $0404   ; failed side-B loads

SAVE_FILE_INDEX = 2

.segment "CODE"

Start:
    lda #$A1
    sta marker_a
    lda config
    and #$02
    beq @side_b
    lda #<IdSideA
    sta $00
    lda #>IdSideA
    sta $01
    lda #<SaveData
    sta $02
    lda #>SaveData
    sta $03
    lda #SAVE_FILE_INDEX
    sta $04
    jsr BIOS_WRITE_SAVE
    bcs @write_failed
    lda #$A2
    sta write_result
    jmp @side_b
@write_failed:
    ora #$E0
    sta write_result
@side_b:
    lda config
    and #$01
    beq Idle
LoadSideB:
    lda #<IdSideB
    sta $00
    lda #>IdSideB
    sta $01
    jsr BIOS_LOAD_DISK
    bcc @loaded
    inc retries
    cmp #$01                  ; no disk: wait for one
    beq @wait_insert
@wait_eject:
    lda $4032
    and #$01
    beq @wait_eject
@wait_insert:
    lda $4032
    and #$01
    bne @wait_insert
    jmp LoadSideB
@loaded:
    jmp SideBEntry

Idle:
    jmp Idle

Ignore:
    rti

; maker, name (3), type, revision, side, disk, disk type, next byte
IdSideA:
    .byte $FF, $FF, $FF, $FF, $FF, $FF, $00, $FF, $FF, $FF
IdSideB:
    .byte $FF, $FF, $FF, $FF, $FF, $FF, $01, $FF, $FF, $FF
SaveData:
    .byte $C0, $C1, $C2, $C3, $C4, $C5, $C6, $C7, $C8, $C9, $CA, $CB, $CC, $CD, $CE, $CF

.segment "SIDEB"

SideBEntry:
    lda #$B1
    sta marker_b
@loop:
    jmp @loop

; The vectors the disk loads at $DFF6.
.segment "VECTORS"
    .word Ignore, Ignore, Ignore, Start, Ignore
