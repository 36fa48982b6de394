/* PALDEMO.COM: one flat image that DOS loads at offset 100h of its segment.
   Code, constants and initialised data are in the file; the BSS and the
   stack follow it in the same 64 KiB and are set up by the start-up code. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The least stack the program is run with. */
STACK_BYTES = 4096;

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.startup))
    *(.text .text.*)
  }
  .rodata : {
    *(.rodata .rodata.*)
    *(.data.rel.ro .data.rel.ro.*)
  }
  .data : {
    *(.data .data.*)
    /* The system has no static constructors; nothing would run them. */
    __constructors_start = .;
    *(.init_array .init_array.* .ctors .ctors.*)
    __constructors_end = .;
  }
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(2);
    __bss_end = .;
  }
  __stack_floor = __bss_end + STACK_BYTES;

  /DISCARD/ : {
    *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr)
    *(.fini_array .fini_array.* .dtors .dtors.*)
  }
}

ASSERT(__constructors_end == __constructors_start, "static constructors are not supported")
ASSERT(__stack_floor <= 0xFFF0, "the program and its stack do not fit in 64 KiB")
