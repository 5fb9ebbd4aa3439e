/* 16 KiB of flash whose last two words are the image's length and CRC,
   reserved here and written after the link; 4 KiB of RAM. */
MEMORY
{
  FLASH (rx) : ORIGIN = 0x08000000, LENGTH = 16K
  RAM (rwx)  : ORIGIN = 0x20000000, LENGTH = 4K
}
ENTRY(reset_handler)
__flash_start = ORIGIN(FLASH);
__stack_top = ORIGIN(RAM) + LENGTH(RAM);
SECTIONS
{
  .vectors : { KEEP(*(.vectors)) } > FLASH
  .text : { *(.text*) *(.rodata*) . = ALIGN(4); } > FLASH
  .data : { _data_start = .; *(.data*) . = ALIGN(4); _data_end = .; } > RAM AT > FLASH
  _data_load = LOADADDR(.data);
  .bss (NOLOAD) : { _bss_start = .; *(.bss*) *(COMMON) . = ALIGN(4); _bss_end = .; } > RAM
  .crc ORIGIN(FLASH) + LENGTH(FLASH) - 8 :
  {
    _crc_size = .; LONG(0)
    _crc_val = .; LONG(0)
  } > FLASH
}
