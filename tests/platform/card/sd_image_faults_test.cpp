// A card whose image file fails it: blocks the host cannot store or read back are data errors
// of the card, never a transfer reported whole.
#include "sd_fixture.hpp"
#include "temp_dir.hpp"

#include <csignal>
#include <filesystem>

#include <sys/resource.h>
#include <unistd.h>

using namespace sdhost;
using card_model::SdProfile;

namespace fs = std::filesystem;

namespace {

constexpr uint64_t mib = 1024 * 1024;

// Writes of this process end at `bytes` into any file, as under `ulimit -f`; a write past it
// fails (EFBIG) instead of stopping the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(uint64_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*old_handler_)(int) = SIG_DFL;
};

} // namespace

// An SDHC card of 8 MiB whose blocks live in the folder's image file, identified.
class SdImageFaultTest : public SdTest {
protected:
    void SetUp() override {
        card_model::sd_insert(card, SdProfile::sdhc, 8 * mib);
        ASSERT_EQ(card_save_state(card, dir.str().c_str()), 0);
        ASSERT_TRUE(host.bring_up(id));
    }
    std::string image() const { return dir / "microsd.img"; }

    card_test::TempDir dir{"card-sd-image"};
};

TEST_F(SdImageFaultTest, AWriteTheImageCannotStoreIsADataErrorOfTheCard) {
    const Bytes data = card_model::sd_distinct_bytes(4 * 512, 3);
    const uint32_t stored = 2 * mib / 512, beyond = 6 * mib / 512;
    {
        FileSizeLimit limit(4 * mib);
        EXPECT_EQ(host.write_fifo(24, stored, Bytes(data.begin(), data.begin() + 512)), 0u);
        EXPECT_EQ(host.write_fifo(24, beyond, Bytes(data.begin(), data.begin() + 512)),
                  st_data_crc);
        EXPECT_EQ(host.write_fifo(25, beyond, data), st_data_crc);
    }
    EXPECT_EQ(card_model::sd_read_image(card, uint64_t{stored} * 512, 512),
              Bytes(data.begin(), data.begin() + 512));
    EXPECT_EQ(card_model::sd_read_image(card, uint64_t{beyond} * 512, 4 * 512), Bytes(4 * 512, 0));
    EXPECT_EQ(card_status().state(), 0x900u) << "back in tran, ready for the next command";
    EXPECT_EQ(host.write_fifo(25, beyond, data), 0u) << "stored once the image takes it";
    EXPECT_EQ(card_model::sd_read_image(card, uint64_t{beyond} * 512, data.size()), data);
}

// Only the holes of a whole sparse image read as zeros; the blocks of an image cut short are lost.
TEST_F(SdImageFaultTest, BlocksPastTheEndOfAnImageCutShortAreDataErrorsNotZeros) {
    const Bytes data = card_model::sd_distinct_bytes(512, 9);
    ASSERT_EQ(host.write_fifo(24, 100, data), 0u);
    fs::resize_file(image(), 4 * mib);
    Bytes out;
    EXPECT_EQ(host.read_fifo(17, 100, 1, out), 0u);
    EXPECT_EQ(out, data);
    EXPECT_EQ(host.read_fifo(17, 200, 1, out), 0u);
    EXPECT_EQ(out, Bytes(512, 0)) << "a hole";
    EXPECT_EQ(host.read_fifo(17, 5 * mib / 512, 1, out), st_data_crc);
    EXPECT_EQ(host.read_fifo(18, 4 * mib / 512 - 2, 4, out), st_data_crc)
        << "a read that runs past the cut";
    EXPECT_EQ(card_status().state(), 0x900u);
}
