// A fresh simulated kernel, and a small driver whose dispatch routines a test supplies.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vclock.h"
#include "wdm_pnp.h"
#include "wdm_sim.h"

// Gives each test a freshly reset simulated kernel and a clock that starts over. It also unloads
// whatever drivers and devices the test made through load and create, so no object outlives its
// test.
class KernelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both resets run before anything is loaded, so objects from an earlier test never show up
        // in this one.
        vclock_reset();
        wdm_kernel_reset();
    }
    void TearDown() override {
        // Devices go in the reverse of their creation order, and all of them go before any driver
        // is unloaded.
        for (auto it = devices.rbegin(); it != devices.rend(); ++it)
            IoDeleteDevice(*it);
        for (PDRIVER_OBJECT d : drivers)
            wdm_pnp_unload_driver(d);
        wdm_kernel_reset();
    }

    // A driver entry that does nothing: load only registers the driver, and the test sets its
    // dispatch routines afterwards.
    static NTSTATUS no_entry(PDRIVER_OBJECT, PUNICODE_STRING) { return STATUS_SUCCESS; }

    PDRIVER_OBJECT load(const char* name) {
        PDRIVER_OBJECT driver = nullptr;
        EXPECT_EQ(wdm_pnp_load_driver(no_entry, name, &driver), STATUS_SUCCESS);
        drivers.push_back(driver);
        return driver;
    }

    // Gives the device a 16-byte extension; a null name makes an unnamed device.
    PDEVICE_OBJECT create(PDRIVER_OBJECT driver, const char* name = nullptr) {
        // The wide text must outlive the IoCreateDevice call, because RtlInitUnicodeString points
        // the string at this buffer and does not copy it.
        std::vector<WCHAR> text = wide(name ? name : "");
        UNICODE_STRING string;
        RtlInitUnicodeString(&string, text.data());
        PDEVICE_OBJECT device = nullptr;
        EXPECT_EQ(IoCreateDevice(driver, 16, name ? &string : nullptr, 0, 0, FALSE, &device),
                  STATUS_SUCCESS);
        devices.push_back(device);
        return device;
    }

    // Each byte is widened by value, so only ASCII text keeps its characters; the zero at the end
    // terminates the string.
    static std::vector<WCHAR> wide(const std::string& text) {
        std::vector<WCHAR> out(text.begin(), text.end());
        out.push_back(0);
        return out;
    }

    std::vector<PDRIVER_OBJECT> drivers;
    std::vector<PDEVICE_OBJECT> devices;
};
