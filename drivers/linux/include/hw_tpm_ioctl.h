/* Requests of /dev/hw_tpm (and HW_TPM_IOC_TEST_HRNG of /dev/hw_tpm_rng): the
 * kernel's ioctl encoding of direction, size, type 'T' and number. Layouts are
 * those of the card's records. */
#ifndef HW_TPM_IOCTL_H
#define HW_TPM_IOCTL_H

#include <linux/ioctl.h>

#define HW_TPM_IOC_TYPE 'T'

#define HW_TPM_IOC_RW(nr, size) \
	_IOC(_IOC_READ | _IOC_WRITE, HW_TPM_IOC_TYPE, nr, size)
#define HW_TPM_IOC_R(nr, size) _IOC(_IOC_READ, HW_TPM_IOC_TYPE, nr, size)
#define HW_TPM_IOC_W(nr, size) _IOC(_IOC_WRITE, HW_TPM_IOC_TYPE, nr, size)

#define HW_TPM_IOC_TEST_HRNG HW_TPM_IOC_RW(0, 4)
#define HW_TPM_IOC_READ_CUR_USERINFO_REC HW_TPM_IOC_R(1, 146)
#define HW_TPM_IOC_CHECK_AUTHENTICATED_USER_AUM _IO(HW_TPM_IOC_TYPE, 2)
#define HW_TPM_IOC_GET_INTEGRITY_CONTROL_PARAMS HW_TPM_IOC_RW(3, 1035)
#define HW_TPM_IOC_SET_INTEGRITY_CONTROL_PARAMS HW_TPM_IOC_W(4, 1035)
#define HW_TPM_IOC_MAINLOG_SEEK_RECORD HW_TPM_IOC_RW(5, 4)
#define HW_TPM_IOC_MAINLOG_READ_RECORD HW_TPM_IOC_R(6, 162)
/* Declared write-only, yet the position comes back in the first two bytes. */
#define HW_TPM_IOC_INTEGRITYLOG_SEEK_RECORD HW_TPM_IOC_W(7, 4)
#define HW_TPM_IOC_INTEGRITYLOG_READ_RECORD HW_TPM_IOC_R(8, 6)
#define HW_TPM_IOC_READ_USERDB_REC HW_TPM_IOC_RW(9, 182)
#define HW_TPM_IOC_READ_REG_26 HW_TPM_IOC_R(10, 4)
#define HW_TPM_IOC_READ_REG_28 HW_TPM_IOC_RW(11, 4)
#define HW_TPM_IOC_WRITE_REG_28 HW_TPM_IOC_RW(12, 4)
#define HW_TPM_IOC_READ_IBUTTON_ID_SN HW_TPM_IOC_R(13, 8)
#define HW_TPM_IOC_READ_IBUTTON_PAGE HW_TPM_IOC_RW(14, 34)
#define HW_TPM_IOC_WRITE_IBUTTON_PAGE HW_TPM_IOC_RW(15, 34)
#define HW_TPM_IOC_READ_HRNG_DATA HW_TPM_IOC_RW(16, 5)
#define HW_TPM_IOC_SET_OS_INTEGRITY_PARAMS HW_TPM_IOC_RW(17, 8)
#define HW_TPM_IOC_UPDATE_OS_INTEGRITY_PARAMS HW_TPM_IOC_RW(18, 10)
#define HW_TPM_IOC_READ_DEVICE_ID_DATA HW_TPM_IOC_R(19, 47)

/* HW_TPM_IOC_READ_HRNG_DATA: most bytes one request may ask for. */
#define HW_TPM_HRNG_MAX_REQUEST 65536
/* HW_TPM_IOC_UPDATE_OS_INTEGRITY_PARAMS: most entries one request may carry. */
#define HW_TPM_OS_INTEGRITY_MAX_ENTRIES 64
/* The result of a request over HW_TPM_OS_INTEGRITY_MAX_ENTRIES. */
#define HW_TPM_ERR_TOO_MANY_ENTRIES (-1001)

#endif
