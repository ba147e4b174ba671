; A stand-in Disk System BIOS for the tests. It works the drive through its
; registers the way a BIOS does: motor start and ready wait, block reads
; byte by byte on transfer IRQs, the check-byte phase, a timer IRQ at boot,
; a block write, and a disk-ID check called by JSR from a fixed address
; with a zero-page pointer to the expected ID.

.include "standin.inc"

; Parameters (zero page, set by the caller)
id_ptr      = $00   ; -> 10 expected ID bytes, $FF matches anything
src_ptr     = $02   ; -> bytes to write
file_index  = $04   ; file whose data block WriteSave replaces

; BIOS variables
irq_mode    = $F0   ; 0 timer, 1 disk byte, 2 the program's IRQ
irq_byte    = $F1
irq_got     = $F2
timer_irqs  = BIOS_TIMER_IRQS
len_lo      = $F4
len_hi      = $F5
error       = BIOS_ERROR
file_count  = $F7
store       = $F8   ; nonzero: ReadBlock stores the data
block_code  = $F9
dest        = $FA   ; and $FB
count       = $FC

header_buf  = $0200 ; disk header data (55 bytes after the block code)
file_buf    = $0240 ; file header data (15 bytes after the block code)

; $4025 values: bit 0 motor, 1 transfer reset, 2 read, 4 check bytes,
; 6 block area, 7 transfer IRQs
CTRL_STOP        = $06
CTRL_SPIN        = $07
CTRL_RUN         = $05
CTRL_READ_BLOCK  = $C5
CTRL_READ_CHECK  = $D5
CTRL_WRITE_GAP   = $81
CTRL_WRITE_BLOCK = $C1
CTRL_WRITE_CHECK = $D1

ERR_NO_DISK   = 1
ERR_MISMATCH  = 2
ERR_CHECK     = 3
ERR_BLOCK     = 4
ERR_NOT_DISK  = 5

.segment "JUMPS"
    jmp LoadDisk
    jmp WriteSave

.segment "ANCHOR"
IdCheck:
    jsr CheckDiskId
    rts

.segment "CODE"

Reset:
    sei
    cld
    ldx #$FF
    txs
    lda #$40                  ; no APU frame IRQ
    sta $4017
    lda #$00
    sta $2000
    sta $2001
    ldx #$0F
@clear:
    sta $F0,x
    dex
    bpl @clear
    lda #$83
    sta $4023
    lda #CTRL_STOP
    sta $4025

    ; One timer IRQ, 1000 cycles away.
    lda #<1000
    sta $4020
    lda #>1000
    sta $4021
    lda #$02
    sta $4022
    cli
@timer:
    lda timer_irqs
    beq @timer
    sei

@wait_disk:
    lda $4032
    and #$01
    bne @wait_disk
    lda #<AnyDisk
    sta id_ptr
    lda #>AnyDisk
    sta id_ptr+1
    jsr LoadDisk
    bcs @failed
    jmp ($DFFC)
@failed:
    jmp @failed

; Loads every file of the side in the drive after checking its disk ID.
; A = 0 and carry clear, or carry set and A = error code.
LoadDisk:
    jsr DiskOpStart
    jsr IdCheck
    bcs DiskOpFail
    jsr ReadFileCount
    bcs DiskOpFail
@file:
    lda file_count
    beq @done
    jsr ReadFileHeader
    bcs DiskOpFail
    lda file_buf+14           ; type 0: program data into CPU memory
    cmp #$01
    lda #$00
    rol a
    eor #$01
    sta store
    jsr ReadFileData
    bcs DiskOpFail
    dec file_count
    jmp @file
@done:
    jmp DiskOpDone

; Replaces the data block of file `file_index` (same length) with the
; bytes at (src_ptr).
WriteSave:
    jsr DiskOpStart
    jsr IdCheck
    bcs DiskOpFail
    jsr ReadFileCount
    bcs DiskOpFail
@skip:
    lda file_index
    beq @target
    jsr ReadFileHeader
    bcs DiskOpFail
    lda #$00
    sta store
    jsr ReadFileData
    bcs DiskOpFail
    dec file_index
    jmp @skip
@target:
    jsr ReadFileHeader
    bcs DiskOpFail
    lda src_ptr
    sta dest
    lda src_ptr+1
    sta dest+1
    jsr WriteBlock4
    bcs DiskOpFail
    jmp DiskOpDone

DiskOpStart:
    lda #$01
    sta irq_mode
    lda #$00
    sta irq_got
    sta error
    cli
    rts

DiskOpFail:
    sta error
    jsr StopMotor
    sei
    lda #$02
    sta irq_mode
    lda error
    sec
    rts

DiskOpDone:
    jsr StopMotor
    sei
    lda #$02
    sta irq_mode
    lda #$00
    clc
    rts

StopMotor:
    lda #CTRL_STOP
    sta $4025
    rts

; Starts the motor and waits until the head scans. Carry set, A = error,
; when there is no disk.
SpinUp:
    lda #CTRL_SPIN
    sta $4025
    lda #CTRL_RUN
    sta $4025
@ready:
    lda $4032
    lsr a
    bcs @no_disk
    lsr a
    bcs @ready
    clc
    rts
@no_disk:
    lda #ERR_NO_DISK
    rts

; Waits for the next transferred byte (taken by the IRQ handler).
; A = byte, carry clear; carry set and A = error when the disk is gone.
GetByte:
    lda irq_got
    bne @got
    lda $4032
    and #$01
    beq GetByte
    lda #ERR_NO_DISK
    sec
    rts
@got:
    lda #$00
    sta irq_got
    lda irq_byte
    clc
    rts

; len_hi:len_lo minus one.
CountDown:
    lda len_lo
    bne @low
    dec len_hi
@low:
    dec len_lo
    rts

; Reads one block: its code (expected in block_code), len bytes of data
; (stored at (dest) when store is set) and its two check bytes.
ReadBlock:
    ldx #40                   ; let a byte pass with the block area off,
@gap:                         ; which ends the previous block
    dex
    bne @gap
    lda #CTRL_READ_BLOCK
    sta $4025
    jsr GetByte
    bcs @out
    cmp block_code
    bne @wrong
    ldy #$00
@data:
    lda len_lo
    ora len_hi
    beq @check
    jsr GetByte
    bcs @out
    ldx store
    beq @next
    sta (dest),y
    inc dest
    bne @next
    inc dest+1
@next:
    jsr CountDown
    jmp @data
@check:
    jsr GetByte               ; first check byte, still data to the CRC
    bcs @out
    lda #CTRL_READ_CHECK
    sta $4025
    jsr GetByte               ; second check byte: the CRC must now be zero
    bcs @out
    lda $4030
    and #$10
    bne @bad
    lda #CTRL_RUN
    sta $4025
    clc
@out:
    rts
@wrong:
    lda #ERR_BLOCK
    sec
    rts
@bad:
    lda #ERR_CHECK
    sec
    rts

; The disk-ID check: spin up, read the disk header and compare its
; identity bytes with (id_ptr).
CheckDiskId:
    jsr SpinUp
    bcs @out
    lda #$01
    sta block_code
    lda #55
    sta len_lo
    lda #$00
    sta len_hi
    lda #$01
    sta store
    lda #<header_buf
    sta dest
    lda #>header_buf
    sta dest+1
    jsr ReadBlock
    bcs @out
    ldx #13
@magic:
    lda header_buf,x
    cmp DiskMagic,x
    bne @not_disk
    dex
    bpl @magic
    ldy #$00
@id:
    lda (id_ptr),y
    cmp #$FF
    beq @next
    cmp header_buf+14,y
    bne @mismatch
@next:
    iny
    cpy #10
    bne @id
    clc
@out:
    rts
@not_disk:
    lda #ERR_NOT_DISK
    sec
    rts
@mismatch:
    lda #ERR_MISMATCH
    sec
    rts

ReadFileCount:
    lda #<file_count
    ldx #>file_count
    ldy #$02
    jmp ReadInto

ReadFileHeader:
    lda #<file_buf
    ldx #>file_buf
    ldy #$03

; Reads the block with code Y (2 or 3, whose length is fixed) into X:A.
ReadInto:
    sta dest
    stx dest+1
    sty block_code
    lda BlockLengths-2,y
    sta len_lo
    lda #$00
    sta len_hi
    lda #$01
    sta store
    jmp ReadBlock

; The data block of the file whose header is in file_buf.
ReadFileData:
    lda #$04
    sta block_code
    lda file_buf+12
    sta len_lo
    lda file_buf+13
    sta len_hi
    lda file_buf+10
    sta dest
    lda file_buf+11
    sta dest+1
    jmp ReadBlock

; Writes a new data block for the file whose header was just read: the
; gap, the start mark, the block, its check bytes and a few zeros behind.
WriteBlock4:
    lda #$00
    sta $4024
    lda #CTRL_WRITE_GAP
    sta $4025
    lda #122                  ; the gap up to the old start mark
    sta count
@gap:
    jsr GetByte
    bcs @out
    dec count
    bne @gap
    lda #$80
    sta $4024
    lda #CTRL_WRITE_BLOCK
    sta $4025
    jsr GetByte
    bcs @out
    lda #$04
    sta $4024
    jsr GetByte
    bcs @out
    lda file_buf+12
    sta len_lo
    lda file_buf+13
    sta len_hi
    ldy #$00
@data:
    lda len_lo
    ora len_hi
    beq @check
    lda (dest),y
    sta $4024
    inc dest
    bne @wait
    inc dest+1
@wait:
    jsr GetByte
    bcs @out
    jsr CountDown
    jmp @data
@check:
    lda #CTRL_WRITE_CHECK     ; two check bytes go out, no transfers
    sta $4025
    ldx #80
@delay:
    dex
    bne @delay
    lda #$00
    sta $4024
    lda #CTRL_WRITE_GAP
    sta $4025
    lda #8
    sta count
@tail:
    jsr GetByte
    bcs @out
    dec count
    bne @tail
    clc
@out:
    rts

Irq:
    pha
    lda irq_mode
    cmp #$01
    beq @disk
    bcs @program
    lda $4030                 ; acknowledges the timer
    inc timer_irqs
    pla
    rti
@disk:
    lda $4031
    sta irq_byte
    inc irq_got
    pla
    rti
@program:
    pla
    jmp ($DFFE)

Nmi:
    jmp ($DFFA)

.segment "RODATA"
DiskMagic:
    .byte "*NINTENDO-HVC*"
AnyDisk:
    .byte $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF
BlockLengths:                 ; data bytes after the code of blocks 2 and 3
    .byte 1, 15

.segment "VECTORS"
    .word Nmi, Reset, Irq
