/*
 * Checks that the driver, once started, answers the device identification request with 47 bytes.
 */
#include "driver_fixture.hpp"

#include <ntddk.h>

#include "tavrel_ioctl.h"

TEST_F(DriverTest, DeviceIdentificationArrives) {
    start();
    Reply r = control(IOCTL_HW_TPM_READ_DEVICE_ID_DATA, {}, 47);
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.information, 47u);
}
