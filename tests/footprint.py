"""Reads what tests/footprint.cmake checks out of a built file, and prints it as JSON.

  footprint.py needed PROGRAM     ELF: {"needed": [the DT_NEEDED libraries],
                                  "interpreter": its PT_INTERP loader, or ""}
  footprint.py calls OBJECT       ELF: {"machine": ..., "calls": [main's call targets, in order]}
  footprint.py hardening PROGRAM  ELF: its type, segments, stack flags, dynamic flags and imports
  footprint.py pe PROGRAM         PE: machine, optional header, subsystem, DLL characteristics,
                                  sections, imports, version strings

The files are read with readers of their formats (pyelftools, pefile), not
from a tool's print-out, whose layout changes between versions.
"""
import json
import sys

# The relocation types by which each architecture calls a function, or jumps
# to it in a tail call, by number as each psABI defines them: readers name
# them for only some architectures.
CALL_TYPES = {
    'EM_X86_64': {4: 'R_X86_64_PLT32'},  # through the PLT
    'EM_386': {4: 'R_386_PLT32', 2: 'R_386_PC32'},  # through the PLT; directly
    'EM_AARCH64': {283: 'R_AARCH64_CALL26', 282: 'R_AARCH64_JUMP26'},
    'EM_ARM': {28: 'R_ARM_CALL', 29: 'R_ARM_JUMP24',  # armel, armhf
               10: 'R_ARM_THM_CALL', 30: 'R_ARM_THM_JUMP24'},
    # mips64el: the jalr through $t9 that makes the call, where the
    # disassembly names no target.
    'EM_MIPS': {37: 'R_MIPS_JALR'},
    'EM_PPC64': {10: 'R_PPC64_REL24', 116: 'R_PPC64_REL24_NOTOC'},
    'EM_S390': {20: 'R_390_PLT32DBL'},  # s390x
    'EM_RISCV': {19: 'R_RISCV_CALL_PLT'},
}


def needed(path):
    from elftools.elf.dynamic import DynamicSection
    from elftools.elf.elffile import ELFFile
    from elftools.elf.segments import InterpSegment
    with open(path, 'rb') as file:
        elf = ELFFile(file)
        return {'needed': [tag.needed
                           for section in elf.iter_sections()
                           if isinstance(section, DynamicSection)
                           for tag in section.iter_tags('DT_NEEDED')],
                'interpreter': ''.join(segment.get_interp_name()
                                       for segment in elf.iter_segments()
                                       if isinstance(segment, InterpSegment))}


def calls(path):
    """The targets of main's call relocations, in the order of the code."""
    from elftools.elf.elffile import ELFFile
    from elftools.elf.relocation import RelocationSection
    from elftools.elf.sections import SymbolTableSection
    with open(path, 'rb') as file:
        elf = ELFFile(file)
        machine = elf['e_machine']
        if machine not in CALL_TYPES:
            sys.exit(f'{path}: no call relocation types known for {machine}')
        mains = [(table, symbol)
                 for table in elf.iter_sections() if isinstance(table, SymbolTableSection)
                 for symbol in table.iter_symbols()
                 if symbol.name == 'main' and symbol['st_info']['type'] == 'STT_FUNC'
                 and isinstance(symbol['st_shndx'], int)]
        if len(mains) != 1:
            sys.exit(f'{path}: {len(mains)} definitions of main, not one')
        _, main = mains[0]
        # On ARM the lowest bit of a function's address says it is Thumb code.
        start = main['st_value'] & ~1 if machine == 'EM_ARM' else main['st_value']
        end = start + main['st_size']
        found = []
        for section in elf.iter_sections():
            if (not isinstance(section, RelocationSection)
                    or section['sh_info'] != main['st_shndx']):
                continue
            symbols = elf.get_section(section['sh_link'])
            for relocation in section.iter_relocations():
                if (start <= relocation['r_offset'] < end
                        and relocation['r_info_type'] in CALL_TYPES[machine]):
                    target = symbols.get_symbol(relocation['r_info_sym']).name
                    found.append((relocation['r_offset'], target))
        return {'machine': machine, 'calls': [target for _, target in sorted(found)]}


def hardening(path):
    """How the program is linked: what a distribution's hardening sets."""
    from elftools.elf.dynamic import DynamicSection
    from elftools.elf.elffile import ELFFile
    from elftools.elf.sections import SymbolTableSection
    flags = {'DT_FLAGS': {0x8: 'BIND_NOW'},
             'DT_FLAGS_1': {0x1: 'NOW', 0x08000000: 'PIE'}}
    with open(path, 'rb') as file:
        elf = ELFFile(file)
        dynamic = {}
        for section in elf.iter_sections():
            if isinstance(section, DynamicSection):
                for tag in section.iter_tags():
                    if tag.entry.d_tag in flags:
                        dynamic[tag.entry.d_tag] = [name for bit, name in flags[tag.entry.d_tag].items()
                                                    if tag['d_val'] & bit]
        stacks = [''.join(letter for bit, letter in ((4, 'R'), (2, 'W'), (1, 'E'))
                          if segment['p_flags'] & bit)
                  for segment in elf.iter_segments() if segment['p_type'] == 'PT_GNU_STACK']
        dynsym = elf.get_section_by_name('.dynsym')
        imports = sorted(symbol.name for symbol in dynsym.iter_symbols()
                         if symbol.name and symbol['st_shndx'] == 'SHN_UNDEF') \
            if isinstance(dynsym, SymbolTableSection) else []
        return {'type': elf['e_type'],
                'segments': [segment['p_type'] for segment in elf.iter_segments()],
                'stack': stacks[0] if stacks else None,
                'flags': dynamic.get('DT_FLAGS', []), 'flags_1': dynamic.get('DT_FLAGS_1', []),
                'imports': imports}


def pe(path):
    import pefile
    image = pefile.PE(path)
    imports = [{'dll': entry.dll.decode(),
                'functions': [function.name.decode() if function.name
                              else f'#{function.ordinal}' for function in entry.imports]}
               for entry in getattr(image, 'DIRECTORY_ENTRY_IMPORT', [])]
    version = {}
    for info in getattr(image, 'FileInfo', []):
        for entry in info:
            for table in getattr(entry, 'StringTable', []):
                for name, value in table.entries.items():
                    version[name.decode()] = value.decode()
    machine = image.FILE_HEADER.Machine
    magic = image.OPTIONAL_HEADER.Magic
    subsystem = image.OPTIONAL_HEADER.Subsystem
    characteristics = [name for name, _ in pefile.dll_characteristics
                       if getattr(image.OPTIONAL_HEADER, name, False)]
    return {
        'machine': pefile.MACHINE_TYPE.get(machine, hex(machine)),
        'dll_characteristics': characteristics,
        'sections': [section.Name.rstrip(b'\0').decode() for section in image.sections],
        'optional_header': {pefile.OPTIONAL_HEADER_MAGIC_PE: 'PE32',
                            pefile.OPTIONAL_HEADER_MAGIC_PE_PLUS: 'PE32+'}.get(magic, hex(magic)),
        'subsystem': pefile.SUBSYSTEM_TYPE.get(subsystem, str(subsystem)),
        'imports': imports,
        'version': version,
    }

if __name__ == '__main__':
    READERS = {'needed': needed, 'calls': calls, 'hardening': hardening, 'pe': pe}
    if len(sys.argv) != 3 or sys.argv[1] not in READERS:
        sys.exit(__doc__)
    print(json.dumps(READERS[sys.argv[1]](sys.argv[2]), indent=1))
