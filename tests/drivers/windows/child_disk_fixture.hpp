// The tavrel driver started by the PnP manager over a card with a microSD card in its slot: the
// card-detect thread configures it and the PnP manager's passes find the child disk.
#pragma once

#include "pnp_fixture.hpp"

#include <cstring>

#include "card_sd.hpp"
#include "wdm_children.h"
#include "wdm_disk.h"

extern "C" {
#include "tvrl_sdm_regs.h"
}

using card_model::SdProfile;

class ChildDiskTest : public PnpTest {
protected:
    void TearDown() override {
        wdm_pnp_remove_children(pdo);
        PnpTest::TearDown();
    }

    // The driver started and every pass of the PnP manager made, with the slot as the test left it.
    void start() {
        ASSERT_EQ(add_and_start(), STATUS_SUCCESS);
        wdm_pnp_run(pdo);
    }
    void start_with(SdProfile profile, uint64_t size = 0) {
        card_model::sd_insert(card, profile, size);
        start();
    }

    PDEVICE_OBJECT child() { return ext()->child; }
    const wdm_child* known_child() { return wdm_pnp_child(pdo, 0); }

    struct Srb {
        NTSTATUS status;
        UCHAR srb_status;
        UCHAR scsi_status;
        ULONG transfer_length; // DataTransferLength after the request
        ULONG information;
    };

    // One SRB of function to the child, its CDB and data as given.
    Srb srb(std::vector<UCHAR> cdb, std::vector<UCHAR>* data = nullptr, ULONG transfer = 0,
            wdm_data_space space = WDM_DATA_NONPAGED, ULONG offset = 0,
            UCHAR function = SRB_FUNCTION_EXECUTE_SCSI, PDEVICE_OBJECT to = nullptr) {
        SCSI_REQUEST_BLOCK block{};
        block.Function = function;
        block.CdbLength = static_cast<UCHAR>(cdb.size());
        if (!cdb.empty())
            std::memcpy(block.Cdb, cdb.data(), cdb.size());
        block.DataTransferLength = transfer;
        block.SrbStatus = 0xEE;
        block.ScsiStatus = 0xEE;
        Srb r{};
        r.status = wdm_scsi_execute(to ? to : child(), &block, space, data ? data->data() : nullptr,
                                    data ? ULONG(data->size()) : 0, offset, &r.information);
        r.srb_status = block.SrbStatus;
        r.scsi_status = block.ScsiStatus;
        r.transfer_length = block.DataTransferLength;
        return r;
    }

    static std::vector<UCHAR> cdb10(UCHAR op, ULONG lba, ULONG blocks) {
        return {op,         0, UCHAR(lba >> 24),   UCHAR(lba >> 16), UCHAR(lba >> 8),
                UCHAR(lba), 0, UCHAR(blocks >> 8), UCHAR(blocks),    0};
    }

    // The data commands the card saw since the mark, as index and first block.
    std::vector<std::pair<int, uint32_t>> data_commands(size_t from) {
        std::vector<std::pair<int, uint32_t>> out;
        const auto& log = card_model::sd_commands(card);
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].index == 17 || log[i].index == 18 || log[i].index == 24 ||
                log[i].index == 25)
                out.emplace_back(log[i].index, log[i].argument);
        return out;
    }
    size_t command_mark() { return card_model::sd_commands(card).size(); }
};
