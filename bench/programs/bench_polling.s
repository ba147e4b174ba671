; Benchmark program: a frame driven by polling alone (NROM, no NMI, no
; IRQ). Every wait of the frame is a loop that reads $4015 (the first
; pulse channel's length counter: a new note starts when it runs out) and
; $2002: the vertical blank (bit 7), then the end of the last frame's
; sprite 0 hit (bit 6), then the hit itself, where the lower part of the
; screen takes its own horizontal scroll. One pass of a loop takes 16
; cycles, so each register is read about 1,800 times a frame.
;
; Picture: bricks above a bar at line 104 (sprite 0 sits on it), below it
; diamonds, diagonals and checkers scrolling left, eight bouncing balls.

.include "common.inc"

    INES_HEADER 0, 1, 0, 1          ; NROM, 8 KB CHR, vertical mirroring

OAM = $0200
SPLIT_ROW = 13                      ; the bar sprite 0 sits on

.segment "ZEROPAGE"
frame:      .res 1
sound:      .res 1                  ; $4015 AND 1, from the last poll
note:       .res 1
phase:      .res 1
xpos:       .res 1
fill_count: .res 1

.segment "CHR"
    PATTERN_TABLE 0
    PATTERN_TABLE 0

.segment "CODE"
reset:
    START_UP
    LOAD_PALETTE palettes
    PPU_AT $2000
    jsr fill_nametable
    jsr fill_nametable              ; $2400: the same, for the scroll

    ; Sprite 0 on the bar; the rest hidden until the first frame.
    ldx #0
    lda #$FF
:   sta OAM,x
    inx
    bne :-
    lda #SPLIT_ROW * 8 - 1
    sta OAM
    lda #T_BALL
    sta OAM + 1
    lda #0
    sta OAM + 2
    lda #16
    sta OAM + 3

    lda #$01
    sta APUSTATUS                   ; first pulse channel on
    lda #$98                        ; duty 2, length counting, volume 8
    sta $4000
    lda #0
    sta $4001

    lda #$00
    sta PPUCTRL                     ; no NMI: everything is polled
    lda #$1E
    sta PPUMASK

main:
@vblank:
    lda APUSTATUS                   ; 16 cycles a pass
    and #$01
    sta sound
    bit PPUSTATUS
    bpl @vblank

    lda #0
    sta OAMADDR
    lda #>OAM
    sta OAMDMA
    lda #0
    sta PPUSCROLL
    sta PPUSCROLL
    sta PPUCTRL
    inc frame
    jsr play
    jsr move_balls

@hit_clear:
    lda APUSTATUS
    and #$01
    sta sound
    bit PPUSTATUS
    bvs @hit_clear
@hit:
    lda APUSTATUS
    and #$01
    sta sound
    bit PPUSTATUS
    bvc @hit
    lda frame                       ; the lower part scrolls
    sta PPUSCROLL
    lda #0
    sta PPUSCROLL
    jmp main

; A new note whenever the last one's length ran out.
play:
    lda sound
    bne @playing
    ldx note
    lda notes_lo,x
    sta $4002
    lda notes_hi,x
    ora #4 << 3                     ; length index 4: a third of a second
    sta $4003
    inx
    txa
    and #7
    sta note
@playing:
    rts

; Balls 1-8 bounce below the bar.
    BALLS_ROUTINE 1, 8, 140, T_BALL, 30, 24

    NAMETABLE_ROUTINE

row_kind:
    .byte 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
    .byte 1
    .byte 2, 2, 3, 3, 2, 2, 3, 3, 2, 2, 3, 3, 2, 2, 3, 3
row_patterns:
    .res 32, T_BRICKS
    .res 32, T_SOLID3
    .repeat 32, i
    .byte .lobyte(T_DIAMOND * (i .mod 3 = 0) + T_DIAG * (i .mod 3 = 1) + T_CHECKER * (i .mod 3 = 2))
    .endrepeat
    .repeat 32, i
    .byte .lobyte(T_CHECKER * (i .mod 3 = 0) + T_DIAMOND * (i .mod 3 = 1) + T_DIAG * (i .mod 3 = 2))
    .endrepeat
attributes:                         ; rows 0-13 palette 0, the rest 1 and 2
    .res 24, $00
    .res 8, $50
    .res 8, $65
    .res 8, $56
    .res 8, $65
    .res 8, $56

notes_lo:
    .byte <426, <338, <284, <213, <284, <338, <380, <253
notes_hi:
    .byte >426, >338, >284, >213, >284, >338, >380, >253

palettes:
    .byte $0F, $17, $27, $37, $0F, $11, $21, $31, $0F, $19, $29, $39, $0F, $00, $10, $30
    .byte $0F, $16, $36, $30, $0F, $12, $32, $30, $0F, $1A, $3A, $30, $0F, $14, $34, $30

nmi:
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
