/* Control codes of the tavrel control device "\\.\hw_tpm_0" and the error
 * values its requests complete with.
 *
 * User-mode code includes this after <windows.h> and <winioctl.h>; the driver
 * includes it after <ntddk.h>. Either side supplies CTL_CODE, METHOD_BUFFERED
 * and FILE_ANY_ACCESS.
 */
#ifndef TAVREL_IOCTL_H
#define TAVREL_IOCTL_H

#define HW_TPM_DEVICE_TYPE 0x8002u

#define HW_TPM_CTL_CODE(function)                                 \
	CTL_CODE(HW_TPM_DEVICE_TYPE, (function), METHOD_BUFFERED, \
		 FILE_ANY_ACCESS)

#define IOCTL_HW_TPM_TEST_COMMAND_ROUTE HW_TPM_CTL_CODE(0x800)
#define IOCTL_HW_TPM_TEST_HRNG HW_TPM_CTL_CODE(0x801)
#define IOCTL_HW_TPM_READ_CUR_USERINFO_REC HW_TPM_CTL_CODE(0x802)
#define IOCTL_HW_TPM_CHECK_AUTHENTICATED_USER_AUM HW_TPM_CTL_CODE(0x803)
#define IOCTL_HW_TPM_GET_INTEGRITY_CONTROL_PARAMS HW_TPM_CTL_CODE(0x804)
#define IOCTL_HW_TPM_SET_INTEGRITY_CONTROL_PARAMS HW_TPM_CTL_CODE(0x805)
#define IOCTL_HW_TPM_MAINLOG_SEEK_RECORD HW_TPM_CTL_CODE(0x806)
#define IOCTL_HW_TPM_MAINLOG_READ_RECORD HW_TPM_CTL_CODE(0x807)
#define IOCTL_HW_TPM_INTEGRITYLOG_SEEK_RECORD HW_TPM_CTL_CODE(0x808)
#define IOCTL_HW_TPM_INTEGRITYLOG_READ_RECORD HW_TPM_CTL_CODE(0x809)
#define IOCTL_HW_TPM_READ_USERDB_REC HW_TPM_CTL_CODE(0x80A)
#define IOCTL_HW_TPM_SET_OS_INTEGRITY_PARAMS HW_TPM_CTL_CODE(0x80B)
#define IOCTL_HW_TPM_UPDATE_OS_INTEGRITY_PARAMS HW_TPM_CTL_CODE(0x80C)
#define IOCTL_HW_TPM_OS_INTEGRITY_CMD2 HW_TPM_CTL_CODE(0x80D)
#define IOCTL_HW_TPM_OS_INTEGRITY_CMD3 HW_TPM_CTL_CODE(0x80E)
#define IOCTL_HW_TPM_READ_IBUTTON_ID_SN HW_TPM_CTL_CODE(0x80F)
#define IOCTL_HW_TPM_READ_IBUTTON_PAGE HW_TPM_CTL_CODE(0x810)
#define IOCTL_HW_TPM_WRITE_IBUTTON_PAGE HW_TPM_CTL_CODE(0x811)
#define IOCTL_HW_TPM_READ_HRNG_DATA HW_TPM_CTL_CODE(0x812)
#define IOCTL_HW_TPM_READ_REG_26 HW_TPM_CTL_CODE(0x813)
#define IOCTL_HW_TPM_READ_REG_28 HW_TPM_CTL_CODE(0x814)
#define IOCTL_HW_TPM_WRITE_REG_28 HW_TPM_CTL_CODE(0x815)
#define IOCTL_HW_TPM_READ_DEVICE_ID_DATA HW_TPM_CTL_CODE(0x816)

/* A card status s that a request passes on completes it as HW_TPM_ERROR_BASE |
 * s; the calling program sees that value as its last-error code. */
#define HW_TPM_ERROR_BASE 0xE0000000u

/* The command channel failed (equal to the base ORed with the iButton I/O error
 * status). */
#define HW_TPM_ERROR_CHANNEL 0xE0000003u
/* A status the request does not pass on, a reply of the wrong length or a
 * failed route test. */
#define HW_TPM_ERROR_UNEXPECTED 0xE0000008u
/* No buffer where one is needed, or a log seek origin above 2. */
#define HW_TPM_ERROR_INVALID_PARAM 0xE000000Au
/* The HRNG gave no data word in time. */
#define HW_TPM_ERROR_HRNG_TIMEOUT 0xE0000010u

#endif
