// The firmware's commands: answers and state changes.
#include "fixture.hpp"

using namespace host;

namespace {

Bytes seek_req(int16_t offset, uint16_t origin) {
    return concat(u16le(static_cast<uint16_t>(offset)), u16le(origin));
}

uint16_t u16_at(const Bytes& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

} // namespace

class CommandsTest : public CardTest {
protected:
    uint16_t seek(uint16_t code, int16_t offset, uint16_t origin) {
        const Result r = host.short_command(code, seek_req(offset, origin));
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.status, 0);
        return r.data.size() >= 2 ? u16_at(r.data, 0) : 0xFFFF;
    }
};

TEST_F(CommandsTest, DeviceIdentificationIs47BytesInTheStatusFrame) {
    fw().device.serial = 0x1234;
    fw().device.produced_date = card_model::Date{12, 3, 2019};
    fw().device.status_letter = '*';
    const Result r = host.short_command(cmd_device_id);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.data.size(), 48u) << "47 bytes padded to 24 words";
    EXPECT_EQ(u16_at(r.data, 0), 0x1234);
    EXPECT_EQ(r.data[4], 12);
    EXPECT_EQ(r.data[5], 3);
    EXPECT_EQ(u16_at(r.data, 6), 2019);
    EXPECT_EQ(r.data[14], '*');
    EXPECT_EQ(r.data[15], fw().device.device_id[0]);
    EXPECT_EQ(r.data[46], fw().device.device_id[31]);
    EXPECT_EQ(r.data[47], 0);
}

TEST_F(CommandsTest, HrngTestJudgesItsModeLetter) {
    struct Case {
        uint8_t letter;
        bool fails;
        uint16_t status;
    };
    const Case cases[] = {
        {'K', false, 0x0000}, {'*', false, 0x0000}, {'a', false, 0x0000},
        {'k', false, 0x000A}, {'K', true, 0x0008},
    };
    for (const Case& c : cases) {
        fw().settings.hrng_test_fails = c.fails;
        const Result r = host.short_command(cmd_test_hrng, {c.letter, 0});
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.status, c.status) << c.letter;
        EXPECT_TRUE(r.data.empty());
    }
}

TEST_F(CommandsTest, SeekFromTheEndAnswersTheRecordCount) {
    EXPECT_EQ(seek(cmd_mainlog_seek, 0, 2), fw().main_log.records.size());
    EXPECT_EQ(seek(cmd_integritylog_seek, 0, 2), fw().integrity_log.records.size());
}

TEST_F(CommandsTest, SeekOriginsAndLimits) {
    fw().main_log.records.resize(10);
    struct Case {
        int16_t offset;
        uint16_t origin;
        uint16_t position;
    };
    const Case cases[] = {
        {4, 1, 4},  {2, 0, 6},  {-1, 0, 5},  {-3, 2, 7},
        {0, 2, 10}, {5, 0, 10}, {-20, 0, 0}, {-1, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(seek(cmd_mainlog_seek, c.offset, c.origin), c.position)
            << c.offset << "," << c.origin;
        EXPECT_EQ(fw().main_log.position, c.position);
    }
}

TEST_F(CommandsTest, MainLogReadsFromThePositionOnToTheEnd) {
    const size_t count = fw().main_log.records.size();
    ASSERT_GE(count, 3u);
    EXPECT_EQ(seek(cmd_mainlog_seek, static_cast<int16_t>(count - 2), 1), count - 2);
    for (size_t i = count - 2; i < count; ++i) {
        const Result r = host.read_command(cmd_mainlog_read);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.status, 0);
        ASSERT_EQ(r.data.size(), 162u);
        EXPECT_EQ(u16_at(r.data, 142), fw().main_log.records[i].event);
        EXPECT_EQ(u16_at(r.data, 144), fw().main_log.records[i].session);
    }
    const Result end = host.read_command(cmd_mainlog_read);
    ASSERT_TRUE(end.ok);
    EXPECT_EQ(end.status, 0x000F);
    EXPECT_EQ(end.frames.size(), 1u) << "no stream after a failed read";
    EXPECT_EQ(fw().main_log.position, count);
}

TEST_F(CommandsTest, IntegrityLogRecordComesInTheStatusFrame) {
    fw().integrity_log.records = {{7, 0x9005, 0x0102}, {8, 0x8002, 0}};
    EXPECT_EQ(seek(cmd_integritylog_seek, 0, 1), 0);
    const Result r = host.short_command(cmd_integritylog_read);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.data, (Bytes{7, 0, 0x05, 0x90, 0x02, 0x01}));
    EXPECT_EQ(fw().integrity_log.position, 1);
    EXPECT_EQ(host.short_command(cmd_integritylog_read).status, 0);
    const Result end = host.short_command(cmd_integritylog_read);
    EXPECT_EQ(end.status, 0x000F);
    EXPECT_TRUE(end.data.empty());
}
