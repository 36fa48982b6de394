// Start-up of PALDEMO.COM. DOS loads a .COM at offset 100h with CS = DS =
// ES = SS = the program segment and SP near the top of its 64 KiB. This code
// checks for a 386 (the compiled code needs one) and a VGA (the picture is
// its 256-colour mode and its DAC), looks for a coprocessor
// (the line drawing has a path without), makes sure the stack fits above
// the program, zeroes the BSS (DOS leaves memory as it was), sets up the
// 32-bit stack pointer and enters the demo.
        .code16
        .section .startup, "ax"
        .globl  _start
_start:
        cld

        // Until the 386 is known, only 8086 instructions. FLAGS bits 12-15
        // are always set on an 8086 or 80186 and always clear on a 286 in
        // real mode; a 386 lets them be changed.
        pushf
        pop     %bx
        mov     %bx, %ax
        and     $0x0FFF, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        and     $0xF000, %ax
        cmp     $0xF000, %ax
        je      .Lno_386
        mov     %bx, %ax
        or      $0xF000, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        push    %bx
        popf
        test    $0xF000, %ax
        jz      .Lno_386

        // The video BIOS of a VGA answers int 10h AX = 1A00h with AL = 1Ah
        // and the active display's combination code in BL: 07h for a VGA
        // with a monochrome display, 08h with a colour one. An EGA's or a
        // CGA's BIOS knows no function 1Ah and leaves AL as it was.
        mov     $0x1A00, %ax
        int     $0x10
        cmp     $0x1A, %al
        jne     .Lno_vga
        cmp     $0x07, %bl
        je      .Lvga
        cmp     $0x08, %bl
        jne     .Lno_vga
.Lvga:

        // A coprocessor answers FNINIT and stores a zero status word;
        // without one the word keeps what it held.
        fninit
        movw    $0x5A5A, .Lfpu_status
        fnstsw  .Lfpu_status

        // DOS gives a .COM the whole segment when it can; with less, SP is
        // lowered to the top of what there is.
        cmp     $__stack_floor, %sp
        jb      .Lno_memory

        mov     $__bss_start, %di
        mov     $__bss_end, %cx
        sub     %di, %cx
        xor     %al, %al
        rep     stosb
        cmpb    $0, .Lfpu_status
        sete    dos_coprocessor

        // The compiled code addresses the stack through ESP: its upper half
        // must be zero. Align it to 16 bytes.
        and     $0xFFF0, %sp
        movzwl  %sp, %esp
        calll   DosStart

.Lno_386:
        mov     $.Lmessage_no_386, %dx
        jmp     .Lfail
.Lno_vga:
        mov     $.Lmessage_no_vga, %dx
        jmp     .Lfail
.Lno_memory:
        mov     $.Lmessage_no_memory, %dx
.Lfail:
        mov     $0x09, %ah
        int     $0x21
        mov     $0x4C01, %ax
        int     $0x21

.Lfpu_status:
        .word   0
.Lmessage_no_386:
        .ascii  "PALDEMO needs a 386 or later.\r\n$"
.Lmessage_no_vga:
        .ascii  "PALDEMO needs a VGA.\r\n$"
.Lmessage_no_memory:
        .ascii  "Not enough memory for PALDEMO.\r\n$"

        .section .note.GNU-stack, "", @progbits
