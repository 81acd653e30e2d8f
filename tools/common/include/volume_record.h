// One volume of a list, named the way the card finds it before the OS starts: by file-system
// type and serial number.
#pragma once

#include "report_stream.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

struct VolumeRecord {
    VolumeRecord(uint8_t type, uint8_t codepage, uint64_t serial);

    // The root of the mounted volume with this serial, or "N/A".
    void update_device_name();

    uint32_t number = 0;
    uint8_t fs_type;
    uint8_t fs_codepage;
    uint64_t fs_serial;
    uint32_t file_count = 0;
    std::string device_name;
};

// Size of a volume record and of the volume end mark on disk.
constexpr unsigned VOLUME_RECORD_DISK_SIZE = 10;

// Reads the 10 on-disk bytes into the record; the stream fails on a short read.
void read_volume_record(std::istream& in, VolumeRecord& record);
void write_volume_record(std::ostream& out, const VolumeRecord& record);
void write_volume_end_mark(std::ostream& out);

// Whether the table headers go through the tool's message catalogue.
enum class HeaderText { translated, as_is };

void print_volume_csv_header(std::ostream& out, HeaderText text = HeaderText::translated);
void print_volume_csv_row(as_csv_stream csv, const VolumeRecord& record);
void print_volume_text_border(std::ostream& out);
void print_volume_text_header(std::ostream& out, HeaderText text = HeaderText::translated);
void print_volume_text_row(as_text_stream text, const VolumeRecord& record);
