/* TARVO.EXE: an MZ executable of the small model. The code lies at offset 0
   of its own segment; the data segment follows it in the file, a whole
   number of paragraphs on, and holds the constant data, the initialised
   data, .bss, the heap and the stack in 64 KB. The MZ header needs no
   relocation: the start-up derives the data segment from CS. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(DosProcessorCheck)

/* The stack below the top of the data segment: the deepest call chain
   (platform/dos/stack-depth) and room for interrupt handlers and the System
   Manager, which run on it; check-segments checks the sum. */
__stack_bytes = 0xBA0;
__stack_margin_bytes = 768;
/* The heap takes the source text. A text longer than the heap holds lives in
   the room the run lends it (app/driver.cpp): the encoder's module matrix,
   170 x 170 bytes, which the encoder writes only after it has read the text
   for the last time. An input file may have as many bytes as the lent room
   holds (its bytes less 3, rounded down to whole words) less
   __input_file_heap_reserve: the read block with its header (132 bytes), and
   in the text's block its header, the tags as their buffers hold them (99 and
   9 bytes), the zero byte and the rounding to whole words (116)
   (platform/dos/text_file.cpp). That bound must reach 8192 bytes; the heap
   itself must take a clipboard text of 2048 bytes with its tags (one block of
   2056 bytes). */
__heap_lent_room_bytes = 170 * 170;
__input_file_heap_reserve = 248;
__input_file_least_bytes = 8192;
__input_file_most_bytes = ((__heap_lent_room_bytes - 3) & ~3) - __input_file_heap_reserve;
__clipboard_text_heap_bytes = 2056;
__heap_least_bytes = __clipboard_text_heap_bytes;

__mz_header_bytes = 32;
__segment_bytes = 0x10000;

SECTIONS
{
  .mz 0 : AT(0)
  {
    SHORT(0x5A4D)                               /* "MZ" */
    SHORT(__file_bytes % 512)                   /* bytes in the last page */
    SHORT((__file_bytes + 511) / 512)           /* pages of 512 bytes */
    SHORT(0)                                    /* relocations */
    SHORT(__mz_header_bytes / 16)               /* header paragraphs */
    SHORT(__extra_paragraphs)                   /* least memory beyond the image */
    SHORT(__extra_paragraphs)                   /* and no more: DOS keeps the rest */
    SHORT(__data_paragraph)                     /* SS, relative to the image */
    SHORT(__stack_top)                          /* SP */
    SHORT(0)                                    /* checksum */
    SHORT(DosProcessorCheck)                    /* IP */
    SHORT(0)                                    /* CS, relative to the image */
    SHORT(0x1C)                                 /* relocation table */
    SHORT(0)                                    /* overlay */
    . = __mz_header_bytes;
  }

  .text 0 : AT(__mz_header_bytes)
  {
    /* 8086 code that stops on a processor older than the 386. */
    KEEP(*(.processor_check))
    KEEP(*(.start))
    *(.text .text.*)
    . = ALIGN(16);
  }
  __code_bytes = SIZEOF(.text);
  __data_paragraph = __code_bytes / 16;

  .data 0 : AT(__mz_header_bytes + __code_bytes)
  {
    /* Nothing at offset 0: its address would be the null pointer. */
    . = 16;
    __rodata_start = .;
    *(.rodata .rodata.*)
    __rodata_end = .;
    *(.data .data.* .data.rel.ro .data.rel.ro.*)
    . = ALIGN(16);
  }
  __data_image_bytes = SIZEOF(.data);
  __file_bytes = __mz_header_bytes + __code_bytes + __data_image_bytes;

  .bss (NOLOAD) :
  {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    __bss_end = .;
  }

  /* Static constructors would need a caller at start: there must be none. */
  .init_array (NOLOAD) : { *(.init_array .init_array.* .ctors .ctors.*) }
  .fini_array (NOLOAD) : { *(.fini_array .fini_array.* .dtors .dtors.*) }

  /* Tables the linker makes for dynamic linking: empty in this static link. */
  .got (NOLOAD) : { *(.got .got.plt .igot.plt .iplt) }
  .rel (NOLOAD) : { *(.rel.*) }

  __heap_start = ALIGN(__bss_end, 4);
  __heap_end = __segment_bytes - __stack_bytes;
  __stack_top = __segment_bytes - 4;
  __extra_paragraphs = (__segment_bytes - __data_image_bytes) / 16;

  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.gnu.*) }

  ASSERT(__code_bytes <= __segment_bytes, "the code does not fit its 64 KB segment")
  ASSERT(SIZEOF(.init_array) == 0 && SIZEOF(.fini_array) == 0, "static constructors or destructors")
  ASSERT(SIZEOF(.got) == 0 && SIZEOF(.rel) == 0, "tables for dynamic linking")
  ASSERT(__heap_start + __heap_least_bytes <= __heap_end, "the data segment leaves too little heap")
}
