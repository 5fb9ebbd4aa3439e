"""Checks a firmware that crcwords_add_crc() stored its CRC into, by means of
its own: the flash bytes as objcopy writes them, the addresses as nm reads
them, and the unit WORD/MPEG-2 as a shift register of its own (words least
significant byte first, each entered bit 31 first from all ones).

check_firmware.py BINUTILS_PREFIX BUILD_DIR START END SLOT [LENGTH_SLOT]
START, END, SLOT and LENGTH_SLOT are linker symbols; a SLOT of - is none,
where the length word alone was stored. Prints the range's CRC as crcwords
prints it; exits 1 naming the first check that fails."""

import os
import subprocess
import sys
import tempfile

GENERATOR = 0x04C11DB7


def word_crc(data):
    register = 0xFFFFFFFF
    for offset in range(0, len(data), 4):
        register ^= int.from_bytes(data[offset:offset + 4], "little")
        for _ in range(32):
            carry = register & 0x80000000
            register = (register << 1) & 0xFFFFFFFF
            if carry:
                register ^= GENERATOR
    return register


def symbols(binutils, elf):
    listing = subprocess.run([binutils + "nm", elf], check=True, capture_output=True, text=True).stdout
    return {fields[2]: int(fields[0], 16) for fields in map(str.split, listing.splitlines()) if len(fields) == 3}


def flash_bytes(binutils, image, input_format, scratch):
    """The image's bytes from its lowest load address, gaps as erased flash."""
    output = os.path.join(scratch, os.path.basename(image) + ".flash")
    subprocess.run([binutils + "objcopy", "-I", input_format, "-O", "binary", "--gap-fill=0xff", image, output],
                   check=True)
    with open(output, "rb") as file:
        return file.read()


def fail(message):
    print("check_firmware.py: " + message, file=sys.stderr)
    sys.exit(1)


def check_slot(covered, stored, crc):
    if stored != crc:
        fail(f"the slot holds x{stored:X}, the range's CRC is x{crc:X}")
    if word_crc(covered + stored.to_bytes(4, "little")) != 0:
        fail("the range followed by the slot does not give the residue 0")


def check(binutils, build_dir, start_name, end_name, slot_name, length_name):
    elf = os.path.join(build_dir, "firmware.elf")
    address = symbols(binutils, elf)
    start, end = address[start_name], address[end_name]
    with tempfile.TemporaryDirectory() as scratch:
        flash = flash_bytes(binutils, elf, "elf32-littlearm", scratch)
        word_at = lambda at: int.from_bytes(flash[at - start:at - start + 4], "little")
        crc = word_crc(flash[:end - start])
        if slot_name != "-":
            check_slot(flash[:end - start], word_at(address[slot_name]), crc)
        if length_name and word_at(address[length_name]) != end - start:
            fail(f"the length word holds {word_at(address[length_name])}, the range has {end - start} bytes")
        outputs = {"firmware.hex": "ihex", "firmware.srec": "srec"}
        # A raw file ends where the range and the words stored end, so it
        # holds the slot only where the CRC went there.
        if slot_name != "-":
            outputs["firmware.bin"] = "binary"
        for name, input_format in outputs.items():
            if flash_bytes(binutils, os.path.join(build_dir, name), input_format, scratch) != flash:
                fail(f"{name} does not hold the ELF's bytes")
    print(f"x{crc:X}")


if __name__ == "__main__":
    if len(sys.argv) not in (6, 7):
        fail("usage: check_firmware.py BINUTILS_PREFIX BUILD_DIR START END SLOT [LENGTH_SLOT]")
    check(*sys.argv[1:6], sys.argv[6] if len(sys.argv) == 7 else None)
