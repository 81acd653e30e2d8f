/* Records exchanged with the card and the request records of the drivers'
 * control interfaces. All are little-endian and byte-packed; their sizes are
 * part of the card's and the tools' formats and are checked below.
 */
#ifndef TVRL_RECORDS_H
#define TVRL_RECORDS_H

#include <assert.h>
#include <stdint.h>

#define TVRL_TEXT_FIELD_LEN 32 /* CP866, need not end in a NUL */
#define TVRL_AUM_ID_LEN 8
#define TVRL_FLAG_ON 'K' /* flag bytes: 'K' is on, anything else off */

#define TVRL_AUM_TYPE_USER 0xBEEF
#define TVRL_AUM_TYPE_ADMIN 0xDEAF

#define TVRL_USER_ROLE_USER 0xBEAF
#define TVRL_USER_ROLE_ADMIN 0xDEAF

#define TVRL_LIST_PATH_LEN 1024
#define TVRL_IBUTTON_PAGE_LEN 32
#define TVRL_OS_INTEGRITY_ENTRY_LEN 8

#pragma pack(push, 1)

struct card_time {
	uint8_t minutes;
	uint8_t hours;
};

struct card_date {
	uint8_t day;
	uint8_t month;
	uint16_t year;
};

struct card_person {
	char last_name[TVRL_TEXT_FIELD_LEN];
	char first_name[TVRL_TEXT_FIELD_LEN];
	char fathers_name[TVRL_TEXT_FIELD_LEN];
	char login[TVRL_TEXT_FIELD_LEN];
};

struct cur_userinfo_rec {
	uint8_t id_sn[TVRL_AUM_ID_LEN];
	struct card_person person;
	uint16_t aum_type;
	uint16_t successful_logons;
	uint16_t failed_logons;
	uint8_t blocked;
	uint8_t administrator;
	uint8_t password_change_enabled;
	uint8_t autologon_enabled;
};

struct device_id_data {
	uint16_t serial_number;
	struct card_time production_time;
	struct card_date production_date;
	struct card_time installation_time;
	struct card_date installation_date;
	uint8_t status;
	uint8_t device_id[32];
};

struct mainlog_record {
	uint8_t aum_id[TVRL_AUM_ID_LEN];
	struct card_person person;
	struct card_time time;
	struct card_date date;
	uint16_t event_code;
	uint16_t session_id;
	uint8_t params[16];
};

struct integritylog_record {
	uint16_t session_id;
	uint16_t event_code;
	uint16_t object_number;
};

struct userdb_rec {
	uint8_t aum_id[TVRL_AUM_ID_LEN];
	struct card_person person;
	uint16_t role;
	struct card_date init_date;
	uint16_t password_expiry_days;
	uint16_t password_expiry_logons;
	uint16_t ik_expiry_days;
	char password[TVRL_TEXT_FIELD_LEN];
};

/* The card's answer, the position after the seek, overwrites offset. */
struct log_seek_req {
	int16_t offset;
	uint16_t origin;
};

struct integrity_control_params {
	uint8_t fs_type;
	uint8_t fs_codepage;
	uint64_t fs_serial;
	char file_path[TVRL_LIST_PATH_LEN];
};

/* A list location request: the list selector, then the location. */
struct integrity_control_request {
	uint8_t selector;
	struct integrity_control_params params;
};

struct hrng_test_mode {
	uint32_t mode;
};

struct ibutton_id_sn {
	uint8_t bytes[8];
};

struct ibutton_page {
	uint16_t page;
	uint8_t data[TVRL_IBUTTON_PAGE_LEN];
};

struct hrng_data_req {
	uint32_t count;
	uint8_t data[];
};

/* The card's u32 answer comes back in the first value. */
struct os_integrity_params {
	uint32_t value[2];
};

struct os_integrity_update {
	uint16_t count;
	uint8_t entries[][TVRL_OS_INTEGRITY_ENTRY_LEN];
};

#pragma pack(pop)

static_assert(sizeof(struct cur_userinfo_rec) == 146, "cur_userinfo_rec");
static_assert(sizeof(struct device_id_data) == 47, "device_id_data");
static_assert(sizeof(struct mainlog_record) == 162, "mainlog_record");
static_assert(sizeof(struct integritylog_record) == 6, "integritylog_record");
static_assert(sizeof(struct userdb_rec) == 180, "userdb_rec");
static_assert(sizeof(struct log_seek_req) == 4, "log_seek_req");
static_assert(sizeof(struct integrity_control_params) == 1034,
	      "integrity_control_params");
static_assert(sizeof(struct integrity_control_request) == 1035,
	      "integrity_control_request");
static_assert(sizeof(struct hrng_test_mode) == 4, "hrng_test_mode");
static_assert(sizeof(struct ibutton_id_sn) == 8, "ibutton_id_sn");
static_assert(sizeof(struct ibutton_page) == 34, "ibutton_page");
static_assert(sizeof(struct hrng_data_req) == 4, "hrng_data_req");
static_assert(sizeof(struct os_integrity_params) == 8, "os_integrity_params");
static_assert(sizeof(struct os_integrity_update) == 2, "os_integrity_update");

#endif
