"""Decodes spooler records from a buffer the test wrote, as a 64-bit Windows
program would read them: little-endian fields, pointers as absolute addresses
into the buffer. Prints one "field=value" line per field of each record, and
"error=..." for a pointer that leaves the buffer or points into the records.

usage: decode_records.py <file> <base address> <record kind> <count> <A|W>
"""
import struct
import sys

# Record layouts: field name and kind ("s" text, "m" list of texts ended by an
# empty one, shown joined by "|", "d" dword, "q" 64-bit number, "sd" descriptor,
# "st" SYSTEMTIME, "p" other pointer, "w<n>" n UTF-16 units in place, "b<n>"
# n bytes in place, shown as the count of those not zero), in order, with the
# record size.
LAYOUTS = {
    "printer1": (32, [("Flags", "d"), ("pad", "d"), ("pDescription", "s"), ("pName", "s"), ("pComment", "s")]),
    "printer2": (136, [("pServerName", "s"), ("pPrinterName", "s"), ("pShareName", "s"), ("pPortName", "s"),
                       ("pDriverName", "s"), ("pComment", "s"), ("pLocation", "s"), ("pDevMode", "p"),
                       ("pSepFile", "s"), ("pPrintProcessor", "s"), ("pDatatype", "s"), ("pParameters", "s"),
                       ("pSecurityDescriptor", "sd"), ("Attributes", "d"), ("Priority", "d"),
                       ("DefaultPriority", "d"), ("StartTime", "d"), ("UntilTime", "d"), ("Status", "d"),
                       ("cJobs", "d"), ("AveragePPM", "d")]),
    "printer3": (8, [("pSecurityDescriptor", "sd")]),
    "printer4": (24, [("pPrinterName", "s"), ("pServerName", "s"), ("Attributes", "d"), ("pad", "d")]),
    "printer7": (16, [("pszObjectGUID", "s"), ("dwAction", "d"), ("pad", "d")]),
    "port1": (8, [("pName", "s")]),
    "job1": (96, [("JobId", "d"), ("pad", "d"), ("pPrinterName", "s"), ("pMachineName", "s"), ("pUserName", "s"),
                  ("pDocument", "s"), ("pDatatype", "s"), ("pStatus", "s"), ("Status", "d"), ("Priority", "d"),
                  ("Position", "d"), ("TotalPages", "d"), ("PagesPrinted", "d"), ("Submitted", "st"),
                  ("pad", "d")]),
    "job2": (160, [("JobId", "d"), ("pad", "d"), ("pPrinterName", "s"), ("pMachineName", "s"), ("pUserName", "s"),
                   ("pDocument", "s"), ("pNotifyName", "s"), ("pDatatype", "s"), ("pPrintProcessor", "s"),
                   ("pParameters", "s"), ("pDriverName", "s"), ("pDevMode", "p"), ("pStatus", "s"),
                   ("pSecurityDescriptor", "sd"), ("Status", "d"), ("Priority", "d"), ("Position", "d"),
                   ("StartTime", "d"), ("UntilTime", "d"), ("TotalPages", "d"), ("Size", "d"), ("Submitted", "st"),
                   ("Time", "d"), ("PagesPrinted", "d"), ("pad", "d")]),
    "job3": (12, [("JobId", "d"), ("NextJobId", "d"), ("Reserved", "d")]),
    "monitor1": (8, [("pName", "s")]),
    "portdata1": (964, [("sztPortName", "w64"), ("dwVersion", "d"), ("dwProtocol", "d"), ("cbSize", "d"),
                        ("dwReserved", "d"), ("sztHostAddress", "w49"), ("sztSNMPCommunity", "w33"),
                        ("dwDoubleSpool", "d"), ("sztQueue", "w33"), ("sztIPAddress", "w16"),
                        ("Reserved", "b540"), ("pad16", "b2"), ("dwPortNumber", "d"), ("dwSNMPEnabled", "d"),
                        ("dwSNMPDevIndex", "d")]),
    "monitor2": (24, [("pName", "s"), ("pEnvironment", "s"), ("pDLLName", "s")]),
    "driver1": (8, [("pName", "s")]),
    "driver2": (48, [("cVersion", "d"), ("pad", "d"), ("pName", "s"), ("pEnvironment", "s"), ("pDriverPath", "s"),
                     ("pDataFile", "s"), ("pConfigFile", "s")]),
    "driver3": (80, [("cVersion", "d"), ("pad", "d"), ("pName", "s"), ("pEnvironment", "s"), ("pDriverPath", "s"),
                     ("pDataFile", "s"), ("pConfigFile", "s"), ("pHelpFile", "s"), ("pDependentFiles", "m"),
                     ("pMonitorName", "s"), ("pDefaultDataType", "s")]),
    "driver6": (136, [("cVersion", "d"), ("pad", "d"), ("pName", "s"), ("pEnvironment", "s"), ("pDriverPath", "s"),
                      ("pDataFile", "s"), ("pConfigFile", "s"), ("pHelpFile", "s"), ("pDependentFiles", "m"),
                      ("pMonitorName", "s"), ("pDefaultDataType", "s"), ("pszzPreviousNames", "m"),
                      ("ftDriverDateLow", "d"), ("ftDriverDateHigh", "d"), ("dwlDriverVersion", "q"),
                      ("pszMfgName", "s"), ("pszOEMUrl", "s"), ("pszHardwareID", "s"), ("pszProvider", "s")]),
    "name1": (8, [("pName", "s")]),
    "form1": (40, [("Flags", "d"), ("pad", "d"), ("pName", "s"), ("cx", "d"), ("cy", "d"), ("left", "d"),
                   ("top", "d"), ("right", "d"), ("bottom", "d")]),
    "port2": (32, [("pPortName", "s"), ("pMonitorName", "s"), ("pDescription", "s"), ("fPortType", "d"),
                   ("Reserved", "d")]),
}


def sid_text(data, at):
    revision, count = data[at], data[at + 1]
    authority = int.from_bytes(data[at + 2:at + 8], "big")
    subs = struct.unpack_from("<%dI" % count, data, at + 8)
    return "S-%d-%d%s" % (revision, authority, "".join("-%d" % s for s in subs))


def descriptor(data, at):
    revision, _, control, owner, group, sacl, dacl = struct.unpack_from("<BBHIIII", data, at)
    parts = ["rev=%d" % revision, "control=%04X" % control]
    parts.append("owner=" + (sid_text(data, at + owner) if owner else "none"))
    parts.append("group=" + (sid_text(data, at + group) if group else "none"))
    if dacl:
        _, _, size, count, _ = struct.unpack_from("<BBHHH", data, at + dacl)
        pos = at + dacl + 8
        for _ in range(count):
            kind, flags, ace_size, mask = struct.unpack_from("<BBHI", data, pos)
            parts.append("ace=%d:%02X:%08X:%s" % (kind, flags, mask, sid_text(data, pos + 8)))
            pos += ace_size
    return " ".join(parts)


def descriptor_length(data, at):
    _, _, _, owner, group, sacl, dacl = struct.unpack_from("<BBHIIII", data, at)
    end = 20
    for offset in (owner, group):
        if offset:
            end = max(end, offset + 8 + 4 * data[at + offset + 1])
    for offset in (sacl, dacl):
        if offset:
            end = max(end, offset + struct.unpack_from("<H", data, at + offset + 2)[0])
    return end


def text(data, at, wide):
    if wide:
        end = at
        while data[end:end + 2] != b"\0\0":
            end += 2
        if at % 2:
            raise ValueError("unaligned wide text")
        return data[at:end].decode("utf-16-le")
    end = data.index(b"\0", at)
    return data[at:end].decode("utf-8")


def main():
    path, base, kind, count, form = sys.argv[1], int(sys.argv[2], 0), sys.argv[3], int(sys.argv[4]), sys.argv[5]
    data = open(path, "rb").read()
    size, fields = LAYOUTS[kind]
    records_end = size * count
    spans = []
    for index in range(count):
        pos = index * size
        for name, field in fields:
            if field[0] in "wb" and field[1:].isdigit():
                width = int(field[1:]) * (2 if field[0] == "w" else 1)
                chunk = data[pos:pos + width]
                pos += width
                if field[0] == "w":
                    units = chunk.decode("utf-16-le")
                    print("%d.%s=%s" % (index, name, units.split("\0")[0]))
                elif not name.startswith("pad"):
                    print("%d.%s=%d nonzero" % (index, name, sum(1 for b in chunk if b)))
                continue
            if field == "st":
                year, month, dow, day, hour, minute, second, ms = struct.unpack_from("<8H", data, pos)
                pos += 16
                print("%d.%s=%04d-%02d-%02d %02d:%02d:%02d.%03d day %d"
                      % (index, name, year, month, day, hour, minute, second, ms, dow))
                continue
            if field == "q":
                value = struct.unpack_from("<Q", data, pos)[0]
                pos += 8
                print("%d.%s=%d" % (index, name, value))
                continue
            if field == "d":
                value = struct.unpack_from("<I", data, pos)[0]
                pos += 4
                if name != "pad":
                    print("%d.%s=%d" % (index, name, value))
                continue
            address = struct.unpack_from("<Q", data, pos)[0]
            pos += 8
            if address == 0:
                print("%d.%s=null" % (index, name))
                continue
            at = address - base
            if at < records_end or at >= len(data):
                print("error=%s of record %d points outside the text area" % (name, index))
                continue
            if field == "sd":
                spans.append((at, at + descriptor_length(data, at), name))
                if at % 4:
                    print("error=%s of record %d is not aligned" % (name, index))
                print("%d.%s=%s" % (index, name, descriptor(data, at)))
            elif field == "m":
                items, end = [], at
                while True:
                    item = text(data, end, form == "W")
                    end += len(item.encode("utf-16-le")) + 2 if form == "W" else len(item.encode("utf-8")) + 1
                    if not item:
                        break
                    items.append(item)
                # An empty list ends with two zeros.
                if not items:
                    end += 2 if form == "W" else 1
                spans.append((at, end, name))
                print("%d.%s=%s" % (index, name, "|".join(items)))
            elif field == "s":
                value = text(data, at, form == "W")
                spans.append((at, at + (len(value.encode("utf-16-le")) + 2 if form == "W"
                                        else len(value.encode("utf-8")) + 1), name))
                print("%d.%s=%s" % (index, name, value))
            else:
                print("%d.%s=%x" % (index, name, address))


    spans.sort()
    for first, second in zip(spans, spans[1:]):
        if second[0] < first[1]:
            print("error=%s overlaps %s" % (second[2], first[2]))


if __name__ == "__main__":
    main()
